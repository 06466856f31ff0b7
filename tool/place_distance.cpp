/*
 * Measures surface distance by shrinking the longitude difference with the cosine of the mean
 * latitude, so hypot joins comparable offsets.
 */
#include "tool/place_distance.h"

#include <cmath>
#include <numbers>

namespace velmo {

double surface_km_apart(double lon1, double lat1, double lon2, double lat2) {
  constexpr double kKmPerDegree = 111.195;
  const double mean_lat = (lat1 + lat2) * 0.5 * std::numbers::pi / 180.0;
  const double dx = (lon2 - lon1) * std::cos(mean_lat);
  return std::hypot(dx, lat2 - lat1) * kKmPerDegree;
}

}  // namespace velmo
