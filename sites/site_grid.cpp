/*
 * Lays out a regular longitude and latitude lattice over a box or inside a circle and gives its
 * points their names and station codes. box_grid and radius_grid share one path: check the input,
 * turn the spacing into degree steps, estimate the count against the limit, fill the vector row by
 * row, then number it. Numbering comes last because the width of a name and the form of a code
 * depend on the final count. Bad input ends in a ToolError before a point is made.
 */
#include "sites/site_grid.h"

#include <cmath>
#include <numbers>

#include "tool/number_text.h"
#include "tool/place_distance.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

double lon_step(double spacing_km, double lat) {
  return spacing_km / (kKmPerDegree * std::cos(lat * std::numbers::pi / 180.0));
}

// How many steps of `step` from `from` stay within `to` (a point within 1e-9 of a
// step of the edge is on it).
std::size_t steps_within(double from, double to, double step) {
  // Rounding can leave a quotient just under a whole number: 0.3 / 0.1 computes as
  // 2.9999999999999996, which floor alone would make 2. The 1e-9 restores 3, and the added 1
  // counts the starting point, giving 4.
  return static_cast<std::size_t>(std::floor((to - from) / step + 1e-9)) + 1;
}

void check_count(double count) {
  if (count > static_cast<double>(kMostGridPoints))
    throw ToolError("the grid would hold about " + std::to_string(static_cast<long long>(count)) +
                    " points, more than " + std::to_string(kMostGridPoints) +
                    "; give a larger spacing or a smaller area");
}

void check_latitude(const char* what, double lat) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(std::fabs(lat) <= 89.0))
    throw ToolError(std::string(what) + ": latitude " + shortest_text(lat) +
                    " is beyond ±89° (the grid's longitudes need a latitude where they meet less)");
}

void name_points(std::vector<GridPoint>& points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].name = grid_point_name(i + 1, points.size());
    points[i].station = grid_station_code(i + 1, points.size());
  }
}

}  // namespace

std::string grid_point_name(std::size_t number, std::size_t count) {
  std::string digits = std::to_string(number);
  // Point 7 of 50 is G0007, of 12000 it is G00007. The inner min keeps the unsigned subtraction
  // from wrapping when the number is longer than the width.
  const std::size_t width = std::max<std::size_t>(4, std::to_string(count).size());
  return "G" + std::string(width - std::min(width, digits.size()), '0') + digits;
}

std::string grid_station_code(std::size_t number, std::size_t count) {
  // The choice rests on the grid's count, not on the number, so one grid never mixes decimal and
  // base-36 codes, which could collide.
  if (count <= 9999) return grid_point_name(number, count);
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string code(4, '0');
  // Filled from the last digit back: 10000 leaves remainders 28, 25, 7, 0 and becomes G07PS. Four
  // digits reach 1679615, above kMostGridPoints.
  for (int i = 3; i >= 0; --i, number /= 36) code[static_cast<std::size_t>(i)] = kDigits[number % 36];
  return "G" + code;
}

std::vector<GridPoint> box_grid(const GridBox& b, double spacing_km) {
  if (!(spacing_km > 0.0)) throw ToolError("--spacing: expected a spacing above 0 km");
  if (!(b.lon2 > b.lon1) || !(b.lat2 > b.lat1))
    throw ToolError("--bbox: expected LON1,LAT1,LON2,LAT2 with LON1 < LON2 and LAT1 < LAT2");
  check_latitude("--bbox", b.lat1);
  check_latitude("--bbox", b.lat2);
  if (b.lon2 - b.lon1 > 360.0) throw ToolError("--bbox: the box spans more than 360° of longitude");
  const double dlat = spacing_km / kKmPerDegree;
  const double dlon = lon_step(spacing_km, 0.5 * (b.lat1 + b.lat2));
  // The fractional steps plus one are not rounded down, so the estimate errs high, and it is made
  // before anything is reserved.
  check_count(((b.lat2 - b.lat1) / dlat + 1) * ((b.lon2 - b.lon1) / dlon + 1));
  const std::size_t rows = steps_within(b.lat1, b.lat2, dlat);
  const std::size_t columns = steps_within(b.lon1, b.lon2, dlon);
  std::vector<GridPoint> points;
  points.reserve(rows * columns);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < columns; ++c)
      points.push_back({"", "", b.lon1 + static_cast<double>(c) * dlon,
                        b.lat1 + static_cast<double>(r) * dlat});
  name_points(points);
  return points;
}

std::vector<GridPoint> radius_grid(double lon, double lat, double radius_km, double spacing_km) {
  if (!(spacing_km > 0.0)) throw ToolError("--spacing: expected a spacing above 0 km");
  if (!(radius_km > 0.0)) throw ToolError("--radius: expected a radius above 0 km");
  check_latitude("--around", lat);
  const double dlat = spacing_km / kKmPerDegree;
  const double dlon = lon_step(spacing_km, lat);
  // A 2.5 km radius at 1 km spacing gives ceil(2.5) + 1 = 4 steps each way.
  const double n = std::ceil(radius_km / spacing_km) + 1;  // lattice steps each way, a margin
  check_count(3.15 * n * n);
  std::vector<GridPoint> points;
  const auto steps = static_cast<long long>(n);
  for (long long r = -steps; r <= steps; ++r) {
    const double plat = lat + static_cast<double>(r) * dlat;
    // Rows past a pole are no latitudes and are left out.
    if (std::fabs(plat) > 90.0) continue;
    for (long long c = -steps; c <= steps; ++c) {
      const double plon = lon + static_cast<double>(c) * dlon;
      // The tiny relative margin keeps a point lying on the circle itself from being lost to
      // rounding.
      if (surface_km_apart(lon, lat, plon, plat) <= radius_km * (1 + 1e-12))
        points.push_back({"", "", plon, plat});
    }
  }
  name_points(points);
  return points;
}

}  // namespace velmo
