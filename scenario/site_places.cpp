#include "scenario/site_places.h"

#include <cmath>
#include <optional>

#include "formats/import_record.h"
#include "scenario/scenario_inputs.h"
#include "scenario/scenario_keys.h"
#include "tool/place_distance.h"
#include "tool/interruption.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

// The place the site's (first) observed record gives, or none.
std::optional<RecordDescription> record_place(const RecordSource& r) {
  const ImportOptions options = import_options_of(r);
  try {
    RecordDescription d = record_description(r.file, options);
    if (d.latitude && d.longitude) return d;
  } catch (const std::exception&) {
    stop_if_interrupted();  // an interruption stays one; anything else is told by the
                            // record's import, with its key
  }
  return std::nullopt;
}

// Degrees to 0.0001 (11 m), as a header's float32 place is worth telling.
std::string degrees_text(double v) {
  // 139.12346 becomes 139.1235.
  return scenario_detail::number_text(std::round(v * 1e4) / 1e4);
}

}  // namespace

void place_sites_from_records(Scenario& s, std::vector<ScenarioProblem>& problems) {
  for (SiteValues& site : s.sites) {
    stop_if_interrupted();  // a stop point a site
    if (site.components.empty() || site.components.front().record.file.empty()) continue;
    const std::optional<RecordDescription> d = record_place(site.components.front().record);
    const auto colon = site.origin.rfind(':');
    const std::string file = site.origin.substr(0, colon);
    const int line = std::stoi(site.origin.substr(colon + 1));
    if (site.place_from_record) {
      if (!d) {
        problems.push_back({file, line, "longitude",
                            "empty, and the record " +
                                quoted_value(site.components.front().record.file) +
                                " gives no place"});
        continue;
      }
      site.longitude = *d->longitude;
      site.latitude = *d->latitude;
      continue;
    }
    if (!d) continue;
    const double km = surface_km_apart(site.longitude, site.latitude, *d->longitude, *d->latitude);
    if (km > kPlaceToleranceKm)
      s.warnings.push_back(site.origin + ": site " + one_line(site.name) + " is " +
                           scenario_detail::number_text(std::round(km * 10.0) / 10.0) +
                           " km from the place its record gives (" + degrees_text(*d->longitude) +
                           ", " + degrees_text(*d->latitude) + ")");
  }
}

}  // namespace velmo
