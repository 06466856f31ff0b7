/*
 * Turns doubtful but readable scenario values into a list of problems, each with a file, line, key
 * and message. value_warnings passes one vector through the area, moment and site checks, which
 * append to it, so the order of the calls is the order of the warnings. A site is tested for
 * distance from the epicentres first, and for arrival time only if it is near enough.
 */
#include "scenario/value_warnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/grid.h"
#include "scenario/site_distance.h"
#include "source/fault_metrics.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

// Four significant digits keep the messages short; larger values turn to exponent form, 45000
// printing as 4.5e+04.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

// The line of the scenario's [medium] table, or 1.
int medium_line(const std::string& file) {
  // The file is read again just to find the line to point at. If it cannot be opened, the loop
  // body never runs and the result is 1. Text after the closing bracket does not prevent a match.
  std::ifstream in(file);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line.find_first_not_of(" \t") != std::string::npos &&
        line.compare(line.find_first_not_of(" \t"), 8, "[medium]") == 0)
      return n;
  return 1;
}

void area_warnings(const Scenario& s, std::vector<ScenarioProblem>& out) {
  for (std::size_t i = 0; i < s.areas.size(); ++i) {
    const AreaValues& a = s.areas[i];
    const std::string key = "area[" + std::to_string(i + 1) + "].";
    auto warn = [&](const char* name, const std::string& what) {
      out.push_back({s.file, a.line, key + name, what});
    };
    if (a.start_depth > kDeepestSourceKm)
      warn("start_depth", number(a.start_depth) + " km is deeper than any earthquake (" +
                              number(kDeepestSourceKm) + " km); a depth in metres? km are expected");
    if (a.rupture_velocity > kFastestVelocityKmS)
      warn("rupture_velocity", number(a.rupture_velocity) +
                                   " km/s is faster than any rupture; a velocity in m/s? km/s are "
                                   "expected");
    if (a.dip < 0.0 || a.dip > 90.0)
      warn("dip", number(a.dip) + "° is outside 0–90°");
    if (a.rise_time < 0.0) warn("rise_time", number(a.rise_time) + " s is negative");
    // The part of the width above the start point reaches up the dip from start_depth. With
    // start_depth 5, width 20, start_up_dip 5 and dip 90, the top is 5 − 15 = −10, reported as 10
    // km above the ground.
    const double top = a.start_depth - (a.width - a.start_up_dip) * std::sin(a.dip * M_PI / 180.0);
    if (top < 0.0)
      warn("width", "the area's upper edge lies " + number(-top) +
                        " km above the ground (start_depth − (width − start_up_dip)·sin(dip))");
  }
}

void moment_warning(const Scenario& s, std::vector<ScenarioProblem>& out) {
  if (s.areas.empty()) return;
  double total = 0.0;
  for (const AreaValues& a : s.areas) total += a.moment;
  // The magnitude as the run's metrics and the report give it (source/fault_metrics.h).
  const double mw = total > 0.0 ? moment_magnitude(newton_metre_from_dyne_cm(total)) : -INFINITY;
  // A sum of zero or less became minus infinity, so it fails this test and is printed as
  // undefined. By the header's formula a moment of 1e18 gives 12 − 10.7 = 1.3 and is reported,
  // while 1e25 gives about 6 and passes.
  if (mw >= kLowestMagnitude && mw <= kHighestMagnitude) return;
  const std::string what =
      (s.areas.size() == 1 ? "" : "the areas' moments sum to ") + number(total) +
      " dyne·cm, Mw " + (std::isfinite(mw) ? number(mw) : std::string("undefined")) +
      ", outside " + number(kLowestMagnitude) + "–" + number(kHighestMagnitude) +
      "; N·m given as dyne·cm? (1 N·m = 1e7 dyne·cm)";
  out.push_back({s.file, s.areas.front().line, s.areas.size() == 1 ? "area[1].moment" : "moment",
                 what});
}

// Great-circle distance on a sphere of radius 6371 km, km.
double surface_distance(double lon1, double lat1, double lon2, double lat2) {
  constexpr double kRadiusKm = 6371.0;
  constexpr double kRad = M_PI / 180.0;
  const double a = std::pow(std::sin((lat2 - lat1) * kRad / 2.0), 2.0) +
                   std::cos(lat1 * kRad) * std::cos(lat2 * kRad) *
                       std::pow(std::sin((lon2 - lon1) * kRad / 2.0), 2.0);
  // Rounding can push the term slightly over 1 for points on opposite sides of the globe, where
  // asin would return NaN, hence the cap.
  return 2.0 * kRadiusKm * std::asin(std::sqrt(std::min(1.0, a)));
}

// From a site to the nearest area's epicentre (its rupture start point), km.
double epicentral_distance(const std::vector<AreaValues>& areas, double lon, double lat) {
  double nearest = INFINITY;
  for (const AreaValues& a : areas)
    nearest = std::min(nearest, surface_distance(lon, lat, a.start_longitude, a.start_latitude));
  return nearest;
}

void site_warnings(const Scenario& s, std::vector<ScenarioProblem>& out) {
  if (s.areas.empty()) return;
  double first_start = s.areas.front().start_time;
  for (const AreaValues& a : s.areas) first_start = std::min(first_start, a.start_time);
  char record_end[16];
  // number() would round 327.68 to 327.7, so the record length is formatted with two decimals of
  // its own.
  std::snprintf(record_end, sizeof record_end, "%.2f", TW);
  for (const SiteValues& site : s.sites) {
    const auto colon = site.origin.rfind(':');
    const std::string file = colon == std::string::npos ? s.file : site.origin.substr(0, colon);
    const int line = colon == std::string::npos ? 1 : std::atoi(site.origin.c_str() + colon + 1);
    const std::string key = site.key.empty() ? "longitude" : site.key + ".longitude";
    const double far = epicentral_distance(s.areas, site.longitude, site.latitude);
    if (!(far <= kFarthestSiteKm)) {  // its distance on the flat earth means little: no more
      const double swapped = epicentral_distance(s.areas, site.latitude, site.longitude);
      out.push_back({file, line, key,
                     swapped <= kFarthestSiteKm
                         ? one_line(site.name) + " lies " + number(far) + " km from the source, " +
                               number(swapped) + " km with longitude and latitude swapped; " +
                               "swapped?"
                         : one_line(site.name) + " lies " + number(far) +
                               " km from the source, farther than " + number(kFarthestSiteKm) +
                               " km, where the run's flat-earth coordinates no longer hold"});
      continue;
    }
    const double d = nearest_area_distance(s.areas, site.longitude, site.latitude);
    // The earliest start and the distance may belong to different areas, so this is a lower bound
    // on the arrival. A first start at 250 s, 280 km and 3.5 km/s give 250 + 80 = 330 s, past a
    // record of 327.68 s.
    const double arrival = first_start + d / s.medium.shear_velocity;
    if (arrival > TW)
      out.push_back({file, line, key,
                     one_line(site.name) + ": its motion arrives after " + number(arrival) +
                         " s, after the end of the " + std::string(record_end) + " s record"});
  }
}

}  // namespace

std::vector<ScenarioProblem> value_warnings(const Scenario& s) {
  std::vector<ScenarioProblem> out;
  if (s.medium.shear_velocity > kFastestVelocityKmS)
    out.push_back({s.file, medium_line(s.file), "medium.shear_velocity",
                   number(s.medium.shear_velocity) +
                       " km/s is faster than any rock; a velocity in m/s? km/s are expected"});
  area_warnings(s, out);
  moment_warning(s, out);
  site_warnings(s, out);
  return out;
}

}  // namespace velmo
