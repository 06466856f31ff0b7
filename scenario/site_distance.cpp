/*
 * Takes the site into each area's fault frame, at depth 0, and keeps the smallest distance to the
 * rectangle. Without areas the result is infinity.
 */
#include "scenario/site_distance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "source/coord.h"

namespace velmo {

double nearest_area_distance(const std::vector<AreaValues>& areas, double longitude,
                             double latitude) {
  double best = std::numeric_limits<double>::infinity();
  for (const AreaValues& a : areas) {
    double x = 0.0, y = 0.0, z = 0.0;
    to_fault_frame(a.start_longitude, a.start_latitude, a.start_depth, a.strike, a.dip, longitude,
                   latitude, 0.0, x, y, z);
    // Clamping gives the rectangle's nearest point: with length 10 and start 4 the range is −4 to
    // 6, so x = 9 leaves 3 and x = 2 leaves 0.
    const double dx = x - std::clamp(x, -a.start_along_strike, a.length - a.start_along_strike);
    const double dy = y - std::clamp(y, -a.start_up_dip, a.width - a.start_up_dip);
    best = std::min(best, std::sqrt(dx * dx + dy * dy + z * z));
  }
  return best;
}

}  // namespace velmo
