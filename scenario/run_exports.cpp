/*
 * Builds the export options of a run, one station per record in the order of the inputs' records,
 * with the event taken from the fault areas. The identity check builds the same options before the
 * synthesis and compares the resulting codes, so it judges the codes that the exports would use.
 */
#include "scenario/run_exports.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "formats/import_record.h"
#include "formats/seed_codes.h"
#include "formats/utc_time.h"
#include "scenario/scenario_inputs.h"
#include "source/fault_metrics.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

// The values go in by position, so their order must stay that of FaultArea's fields.
std::vector<FaultArea> fault_areas(const Scenario& s) {
  std::vector<FaultArea> areas;
  for (const AreaValues& a : s.areas)
    areas.push_back({a.start_longitude, a.start_latitude, a.start_depth, a.length, a.width,
                     a.start_along_strike, a.start_up_dip, a.strike, a.dip, a.moment,
                     a.start_time});
  return areas;
}

// The channel codes of a site's components: from their azimuths for two, else the site's
// `channel` ("" leaves the export's default).
std::vector<std::string> site_channels(const SiteValues& site) {
  if (site.components.size() < 2) return {site.channel};
  std::vector<ComponentOrientation> c;
  // A component without an azimuth counts as 0.0 here.
  for (const ComponentValues& v : site.components) c.push_back({false, v.azimuth.value_or(0.0)});
  return site_channel_codes(c);
}

// A one-component site's orientation: its observed record's (unknown for a record taken
// from a waveform-record file, or one that does not say).
void observed_orientation(const RecordSource& r, Station& st) {
  // Leaves the station's azimuth and vertical as the caller set them.
  if (r.legacy) return;
  const ImportOptions options = import_options_of(r);
  try {
    const RecordDescription o = record_description(r.file, options);
    st.azimuth = o.azimuth;
    st.vertical = o.vertical;
  } catch (const std::exception&) {
    // The record was imported for the run; a file changed since leaves the orientation unknown.
  }
}

}  // namespace

ExportOptions run_export_options(const Scenario& s, const ScenarioInputs& inputs) {
  ExportOptions options;
  const std::vector<FaultArea> areas = fault_areas(s);
  const Hypocentre h = hypocentre(areas);
  const std::int64_t origin =
      parse_iso8601(s.origin_time.empty() ? kDefaultOriginTime : s.origin_time).value_or(0);
  const double zero_s = 10.0 + areas[h.area].start_time;  // t of the rupture's start
  // With start_time = 2.5 s, zero_s is 12.5 and the first sample lies 12,500,000 µs before the
  // origin.
  options.start_us = origin - std::llround(zero_s * 1e6);
  options.event.origin_us = origin;
  options.event.latitude = h.latitude;
  options.event.longitude = h.longitude;
  options.event.depth_km = h.depth;
  options.event.magnitude_mw = scenario_magnitude(areas);
  // One station is added for each record and none is skipped: check_export_identities pairs
  // stations and records by index.
  for (const RecordInputs& in : inputs.records) {
    const SiteValues& site = s.sites[in.site];
    const ComponentValues& c = site.components[in.component];
    Station st;
    st.name = site.name;
    st.code = site.station;
    st.lon = site.longitude;
    st.lat = site.latitude;
    // Two components pick their own code; a single one has a list of one entry, hence index 0.
    st.channel = site_channels(site)[site.components.size() < 2 ? 0 : in.component];
    st.azimuth = c.azimuth;
    // The record file is consulted only where neither a second component nor `channel` settles the
    // code.
    if (site.components.size() < 2 && site.channel.empty()) observed_orientation(c.record, st);
    options.stations.push_back(st);
  }
  return options;
}

void check_export_identities(const Scenario& s, const ScenarioInputs& inputs,
                             std::vector<ScenarioProblem>& problems) {
  // Without an export format there are no identifiers to clash, and the observed records need not
  // be described.
  if (std::none_of(s.output.formats.begin(), s.output.formats.end(),
                   [](const std::string& f) { return f != "velmo"; }))
    return;
  const ExportOptions options = run_export_options(s, inputs);
  std::map<std::string, int> first_site;  // "STA.CHA": the site (index) exported so first
  for (std::size_t r = 0; r < options.stations.size(); ++r) {
    const Station& st = options.stations[r];
    const std::string code = export_station_code(st), channel = export_channel_code(st);
    const int site = inputs.records[r].site;
    // emplace keeps the first site under a code, so later clashes are all reported against that
    // one. Two records of the same site sharing a code are passed over.
    const auto [at, added] = first_site.emplace(code + "." + channel, site);
    if (added || at->second == site) continue;
    const SiteValues& v = s.sites[static_cast<std::size_t>(site)];
    // The last colon separates file and line, so a path may hold colons itself: "a:b.csv:12" gives
    // "a:b.csv" and 12.
    const auto colon = v.origin.rfind(':');
    const std::string prefix = v.key.empty() ? "" : v.key + ".";
    problems.push_back(
        {v.origin.substr(0, colon), std::atoi(v.origin.c_str() + colon + 1),
         prefix + (v.station.empty() ? "name" : "station"),
         "station code " + quoted_value(code) + " and channel " + channel + " are site " +
             one_line(s.sites[static_cast<std::size_t>(at->second)].name) +
             "'s too: the exports would give both one identifier; give the site its own "
             "`station` (or `channel`)"});
  }
}

}  // namespace velmo
