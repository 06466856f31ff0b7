/*
 * Splits each area into NL by NW one-element areas that tile its rectangle, and starts each when
 * the area's rupture front reaches its centre, shifted by one seeded draw.
 */
#include "source_model/rupture_jitter.h"

#include <cmath>
#include <string>

#include "batch/uniform_draw.h"
#include "source/thousandths.h"

namespace velmo {

namespace {

// The edge k of n equal parts of [start, start + extent) on the grid.
std::int64_t edge(std::int64_t start, std::int64_t extent, std::int64_t k, std::int64_t n) {
  // Multiplying before the integer division puts the last edge exactly at start + extent: an
  // extent of 10 in 3 parts has edges 0, 3, 6 and 10, with no gap or overlap.
  return start + extent * k / n;
}

}  // namespace

std::vector<FaultArea> jittered_areas(const FaultPlane& fault, const std::vector<FaultArea>& areas,
                                      std::uint64_t seed) {
  UniformDraw draw(seed);
  std::vector<FaultArea> out;
  for (const FaultArea& a : areas) {
    const Rectangle& r = a.rectangle;
    const std::int64_t nl = a.elements_along_strike, nw = a.elements_along_dip;
    const double n = static_cast<double>(nl * nw);
    for (std::int64_t i = 0; i < nl; ++i) {
      for (std::int64_t j = 0; j < nw; ++j) {
        FaultArea e = a;
        e.name = a.name + " (" + std::to_string(i + 1) + "," + std::to_string(j + 1) + ")";
        const std::int64_t x0 = edge(r.x, r.length, i, nl), x1 = edge(r.x, r.length, i + 1, nl);
        const std::int64_t y0 = edge(r.y, r.width, j, nw), y1 = edge(r.y, r.width, j + 1, nw);
        e.rectangle = {x0, y0, x1 - x0, y1 - y0};
        // Elements can differ by a grid step, so moment follows the real area and the shares sum
        // to the area's moment.
        e.moment = a.moment * static_cast<double>(e.rectangle.area()) /
                   static_cast<double>(r.area());
        e.elements_along_strike = e.elements_along_dip = 1;
        e.level = a.level / std::sqrt(n);
        // Needs the element's own rectangle, and sets the start_x and start_y that the front's
        // distance uses below.
        start_area_at(fault, e, (x0 + x1) / 2, (y0 + y1) / 2);
        const double side = std::sqrt(from_thousandths(e.rectangle.length) *
                                      from_thousandths(e.rectangle.width));
        // A 2 km side at 2.5 km/s takes 0.8 s to cross, so the shift stays within 0.4 s either
        // way.
        const double jitter = from_thousandths(draw.integer(-500, 500)) * side / a.rupture_velocity;
        const double front =
            a.start_time + std::hypot(e.start_x - a.start_x, e.start_y - a.start_y) /
                               a.rupture_velocity;
        e.start_time = std::max(0.0, front + jitter);
        out.push_back(e);
      }
    }
  }
  return out;
}

}  // namespace velmo
