#include "scenario/run_metrics.h"

#include <toml++/toml.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "source/coord.h"
#include "source/fault_metrics.h"

namespace velmo {

namespace {

// The rake is not carried over, which is why run_area takes the AreaValues as well.
FaultArea fault_area(const AreaValues& v) {
  FaultArea a;
  a.longitude = v.start_longitude;
  a.latitude = v.start_latitude;
  a.depth = v.start_depth;
  a.length = v.length;
  a.width = v.width;
  a.along_strike = v.start_along_strike;
  a.up_dip = v.start_up_dip;
  a.strike = v.strike;
  a.dip = v.dip;
  a.moment = v.moment;
  a.start_time = v.start_time;
  return a;
}

// A surface point in the map frame centred on (origin_lon, origin_lat).
RunMapPoint map_point(double origin_lon, double origin_lat, double lon, double lat) {
  double x = 0.0, y = 0.0, z = 0.0;  // x north, y west (left of a northward strike)
  to_fault_frame(origin_lon, origin_lat, 0.0, 0.0, 0.0, lon, lat, 0.0, x, y, z);
  return {-y, x};
}

// The area's point `along` km along strike and `up` km up dip from its start point,
// projected on the map.
RunMapPoint area_point(const RunMapPoint& start, const AreaValues& a, double along, double up) {
  const double deg = std::numbers::pi / 180.0;
  // Up dip moves a point to the left of strike on the map, by the horizontal part of the distance.
  // With strike 90, dip 60 and up = 10, left is 5 and the point moves 5 km north.
  const double left = up * std::cos(a.dip * deg);
  const double s = std::sin(a.strike * deg), c = std::cos(a.strike * deg);
  return {start.east_km + along * s - left * c, start.north_km + along * c + left * s};
}

RunArea run_area(const AreaValues& v, const FaultArea& a, const RunMapPoint& start,
                 std::optional<double> scenario_rake) {
  RunArea r;
  r.mw = area_magnitude(a);
  // The area's own rake wins over the scenario's; with neither given it stays empty.
  r.rake = v.rake ? v.rake : scenario_rake;
  // Offsets are counted from the start point: length 20 with the start 5 along strike gives -5 to
  // 15.
  const double x0 = -v.start_along_strike, x1 = v.length - v.start_along_strike;
  const double y0 = -v.start_up_dip, y1 = v.width - v.start_up_dip;
  r.corners = {area_point(start, v, x0, y0), area_point(start, v, x1, y0),
               area_point(start, v, x1, y1), area_point(start, v, x0, y1)};
  // Corners run lower edge first, then back along the upper one, so 3 then 2 gives the top edge in
  // strike direction.
  r.top_edge[0] = r.corners[3];
  r.top_edge[1] = r.corners[2];
  return r;
}

// The fault rectangle of a scenario written by velmo source-model (its [source_model]
// table: origin, the upper edge's first corner, at top_depth; strike, dip, length and
// width), as an area starting at that corner; nullopt for any other scenario or a table
// lacking one of them.
std::optional<FaultArea> source_model_fault(const std::string& file) {
  toml::table root;
  try {
    root = toml::parse_file(file);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  const toml::table* t = root["source_model"].as_table();
  if (!t) return std::nullopt;
  const auto number = [&](const char* key) { return (*t)[key].value<double>(); };
  const auto lon = (*t)["origin"][0].value<double>(), lat = (*t)["origin"][1].value<double>();
  const auto strike = number("strike"), dip = number("dip"), length = number("length"),
             width = number("width"), top = number("top_depth");
  if (!lon || !lat || !strike || !dip || !length || !width || !top) return std::nullopt;
  FaultArea f;
  f.longitude = *lon;
  f.latitude = *lat;
  f.depth = *top;
  f.length = *length;
  f.width = *width;
  f.along_strike = 0.0;
  f.up_dip = *width;
  f.strike = *strike;
  f.dip = *dip;
  return f;
}

}  // namespace

void add_run_metrics(const Scenario& s, RunJson& run) {
  std::vector<FaultArea> areas;
  for (const AreaValues& v : s.areas) areas.push_back(fault_area(v));
  const Hypocentre h = hypocentre(areas);
  RunSource source;
  source.mw = scenario_magnitude(areas);
  source.hypocentre_longitude = h.longitude;
  source.hypocentre_latitude = h.latitude;
  source.hypocentre_depth_km = h.depth;
  // A source model's Rx, Ry0 and Ztor are those of its whole fault, not of its first
  // area (an asperity): Ztor its top depth, exactly.
  const std::optional<FaultArea> fault = source_model_fault(s.file);
  source.ztor_km = fault ? fault->depth : top_of_rupture_depth(areas);
  source.rake = s.areas[h.area].rake ? s.areas[h.area].rake : s.rake;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const RunMapPoint start =
        map_point(h.longitude, h.latitude, areas[i].longitude, areas[i].latitude);
    source.areas.push_back(run_area(s.areas[i], areas[i], start, s.rake));
  }
  for (std::size_t i = 0; i < s.sites.size() && i < run.sites.size(); ++i) {
    const SiteValues& site = s.sites[i];
    const SiteDistances d = site_distances(areas, site.longitude, site.latitude);
    RunSite& r = run.sites[i];
    r.rrup_km = d.rrup;
    r.rjb_km = d.rjb;
    r.rx_km = d.rx;
    r.ry0_km = d.ry0;
    if (fault) {
      const SiteDistances whole = site_distances({&*fault, 1}, site.longitude, site.latitude);
      r.rx_km = whole.rx;
      r.ry0_km = whole.ry0;
    }
    r.rhypo_km = d.rhypo;
    r.repi_km = d.repi;
    r.vs30 = site.vs30;
    const RunMapPoint at = map_point(h.longitude, h.latitude, site.longitude, site.latitude);
    r.east_km = at.east_km;
    r.north_km = at.north_km;
  }
  run.source = source;
  run.gmpe = s.output.gmpe;
}

}  // namespace velmo
