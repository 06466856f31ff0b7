/*
 * Builds the list of sites from the run.json beside a records file or from a stations table, in
 * the order of the file read. For read_run_json a missing or unrelated run.json just means that
 * nothing is known, while read_stations_csv reports the problems it finds as a SiteFileError with
 * path and line.
 */
#include "report/site_info.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tool/run_json.h"
#include "tool/station_table.h"
#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

std::optional<RunInfo> read_run_json(const std::string& records_file) {
  const fs::path path = fs::path(records_file).parent_path() / "run.json";
  std::error_code ec;
  // With the error_code overload a path that cannot be examined counts as no run.json instead of
  // throwing.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const RunJson j = read_run_json_file(path.string());
  // Only the file names are compared, so a moved directory still matches: "out/a.csv" in run.json
  // fits "/data/a.csv".
  if (!j.records.empty() &&
      fs::path(j.records).filename() != fs::path(records_file).filename())
    return std::nullopt;  // the run.json of another file
  RunInfo run;
  run.file = path.string();
  run.stopped = j.status_given && j.status == RunStatusKind::Stopped;
  run.json = j;
  for (const RunSite& s : j.sites) {
    SiteInfo info;
    info.name = s.name;
    info.longitude = s.longitude;
    info.latitude = s.latitude;
    info.distance_km = s.distance_km;
    info.components = s.components;
    // Components without a name are skipped, so component_names can be shorter than components.
    for (const RunComponent& c : s.component_records)
      if (c.component) info.component_names.push_back(*c.component);
    run.sites.push_back(std::move(info));
  }
  return run;
}

std::vector<SiteInfo> read_stations_csv(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw SiteFileError(path, 0, "is a directory");
  static const StationColumns kColumns{{"name", "longitude", "latitude", "distance_km"},
                                       {"name", "longitude", "latitude"},
                                       {"name", "longitude", "latitude", "distance_km"}};
  const StationTable table = read_station_table_file(path, kColumns);
  if (!table.problems.empty()) {
    const StationProblem& p = table.problems.front();
    throw SiteFileError(path, p.origin.line, (p.column.empty() ? "" : p.column + ": ") + p.what);
  }
  std::vector<SiteInfo> sites;
  for (const StationRow& row : table.rows) {
    SiteInfo s;
    const std::string* name = row.get("name");
    if (!name) throw SiteFileError(path, row.origin.line, "name: missing");
    s.name = *name;
    const std::pair<const char*, double*> numbers[] = {
        {"longitude", &s.longitude}, {"latitude", &s.latitude}, {"distance_km", &s.distance_km}};
    for (const auto& [column, target] : numbers) {
      const std::string* text = row.get(column);
      if (!text) {
        // The field keeps its NaN, which stands for an unknown distance.
        if (std::string(column) == "distance_km") continue;
        throw SiteFileError(path, row.origin.line, std::string(column) + ": missing");
      }
      char* end = nullptr;
      // strtod sets errno on a range error but never clears it, so an older error would reject a
      // good number.
      errno = 0;
      const double v = std::strtod(text->c_str(), &end);
      // Refuses trailing text ("12km"), values out of range ("1e999"), and "nan" and "inf", which
      // strtod itself accepts.
      if (*end != '\0' || errno != 0 || !std::isfinite(v))
        throw SiteFileError(path, row.origin.line,
                            std::string(column) + " is not a number: '" + one_line(*text) + "'");
      *target = v;
    }
    sites.push_back(std::move(s));
  }
  return sites;
}

}  // namespace velmo
