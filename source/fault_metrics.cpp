#include "source/fault_metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "source/coord.h"

namespace velmo {

namespace {

struct Point {
  double x = 0, y = 0, z = 0;
};

// The site in the frame of the area's start point with dip `dip`.
Point site_in_frame(const FaultArea& a, double dip, double longitude, double latitude) {
  Point p;
  to_fault_frame(a.longitude, a.latitude, a.depth, a.strike, dip, longitude, latitude, 0.0, p.x,
                 p.y, p.z);
  return p;
}

double radians(double deg) {
  return deg * (std::numbers::pi / 180.0);
}

double top_up_dip(const FaultArea& a) {
  return a.width - a.up_dip;
}

// Distance from the site to the area's rectangle, in the area's frame.
double rupture_distance(const FaultArea& a, const Point& s) {
  // The clamp leaves 0 inside the interval and the overshoot outside it: with length 20 and
  // along_strike 5 the interval is −5 to 15, so x = 18 gives 3 and x = 10 gives 0.
  const double dx = s.x - std::clamp(s.x, -a.along_strike, a.length - a.along_strike);
  const double dy = s.y - std::clamp(s.y, -a.up_dip, a.width - a.up_dip);
  return std::sqrt(dx * dx + dy * dy + s.z * s.z);
}

// Horizontal distance from the site (horizontal frame: x along strike, y to its left)
// to the area's surface projection.
double projection_distance(const FaultArea& a, const Point& h) {
  const double c = std::cos(radians(a.dip));
  const double y1 = -a.up_dip * c, y2 = top_up_dip(a) * c;
  const double dx = h.x - std::clamp(h.x, -a.along_strike, a.length - a.along_strike);
  // A dip above 90° makes the cosine negative and swaps y1 and y2; std::clamp requires its lower
  // bound first, hence the min and max.
  const double dy = h.y - std::clamp(h.y, std::min(y1, y2), std::max(y1, y2));
  return std::sqrt(dx * dx + dy * dy);
}

// Least and greatest along-strike positions of the areas' corners in the first area's
// horizontal frame. Another area's corners are placed from the surface point above its
// start point, as on a map.
void along_strike_ends(std::span<const FaultArea> areas, double& first, double& last) {
  const FaultArea& f = areas[0];
  first = std::numeric_limits<double>::infinity();
  last = -first;
  for (const FaultArea& a : areas) {
    Point o;
    to_fault_frame(f.longitude, f.latitude, f.depth, f.strike, 0.0, a.longitude, a.latitude, 0.0,
                   o.x, o.y, o.z);
    const double turn = radians(a.strike - f.strike), c = std::cos(radians(a.dip));
    for (double along : {-a.along_strike, a.length - a.along_strike})
      for (double up : {-a.up_dip, top_up_dip(a)}) {
        // Up dip points to the left of the area's own strike, hence the plus sign. With turn = 90°
        // the along term vanishes and up·c counts in full along the first area's strike.
        const double x = o.x + along * std::cos(turn) + up * c * std::sin(turn);
        first = std::min(first, x);
        last = std::max(last, x);
      }
  }
}

}  // namespace

double newton_metre_from_dyne_cm(double moment) {
  return moment / 1e7;
}
double dyne_cm_from_newton_metre(double moment) {
  return moment * 1e7;
}

double moment_magnitude(double moment_newton_metre) {
  // For example, 1e26 dyne·cm is 1e19 N·m, giving (19 − 9.1)/1.5 = 6.6. A zero moment gives minus
  // infinity.
  return (std::log10(moment_newton_metre) - 9.1) / 1.5;
}

double moment_of_magnitude(double mw) { return std::pow(10.0, 1.5 * mw + 9.1); }

double area_magnitude(const FaultArea& area) {
  return moment_magnitude(newton_metre_from_dyne_cm(area.moment));
}

double scenario_magnitude(std::span<const FaultArea> areas) {
  double sum = 0.0;
  for (const FaultArea& a : areas) sum += a.moment;
  return moment_magnitude(newton_metre_from_dyne_cm(sum));
}

Hypocentre hypocentre(std::span<const FaultArea> areas) {
  std::size_t first = 0;
  for (std::size_t i = 1; i < areas.size(); ++i)
    if (areas[i].start_time < areas[first].start_time) first = i;
  const FaultArea& a = areas[first];
  return {a.longitude, a.latitude, a.depth, first};
}

std::size_t shallowest_area(std::span<const FaultArea> areas) {
  std::size_t top = 0;
  const auto top_depth = [](const FaultArea& a) {
    return a.depth - top_up_dip(a) * std::sin(radians(a.dip));
  };
  for (std::size_t i = 1; i < areas.size(); ++i)
    if (top_depth(areas[i]) < top_depth(areas[top])) top = i;
  return top;
}

double top_of_rupture_depth(std::span<const FaultArea> areas) {
  // Stays infinite for an empty span. An area at depth 10 with width 12, up_dip 4 and dip 30°
  // gives 10 − 8·0.5 = 6.
  double top = std::numeric_limits<double>::infinity();
  for (const FaultArea& a : areas)
    top = std::min(top, a.depth - top_up_dip(a) * std::sin(radians(a.dip)));
  return top;
}

SiteDistances site_distances(std::span<const FaultArea> areas, double longitude, double latitude) {
  SiteDistances d;
  d.rrup = d.rjb = std::numeric_limits<double>::infinity();
  for (const FaultArea& a : areas) {
    d.rrup = std::min(d.rrup, rupture_distance(a, site_in_frame(a, a.dip, longitude, latitude)));
    d.rjb = std::min(d.rjb, projection_distance(a, site_in_frame(a, 0.0, longitude, latitude)));
  }
  // Rx from the top of the rupture: the upper edge of the shallowest area (the first of
  // those equally shallow), which of areas on one plane is the fault's upper edge.
  const FaultArea& top = areas[shallowest_area(areas)];
  const Point t = site_in_frame(top, 0.0, longitude, latitude);
  d.rx = top_up_dip(top) * std::cos(radians(top.dip)) - t.y;
  const Point h = site_in_frame(areas[0], 0.0, longitude, latitude);
  double first = 0.0, last = 0.0;
  along_strike_ends(areas, first, last);
  d.ry0 = h.x < first ? first - h.x : h.x > last ? h.x - last : 0.0;
  const Point e = site_in_frame(areas[hypocentre(areas).area], 0.0, longitude, latitude);
  d.rhypo = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
  d.repi = std::sqrt(e.x * e.x + e.y * e.y);
  return d;
}

}  // namespace velmo
