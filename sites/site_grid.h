// The points of a site grid: a regular lattice of longitudes and latitudes about
// `spacing_km` apart, over a box or within a radius of a centre.
//
// Conventions: degrees (east longitude, north latitude), km. Latitudes are
// spacing_km / 111.195 degrees apart; longitudes spacing_km / (111.195 cos φ) at the
// middle latitude φ of the box (the centre's for a radius), so the lattice is
// regular in degrees. A box's first point is its south-west corner, and its rows go
// as far as the box reaches (its north and east edges when they fall on the lattice);
// a radius's lattice holds the centre and keeps the points within the radius
// (tool/place_distance.h). Points are numbered row by row, south to north, west to
// east: names G0001, G0002, … (as many digits as the largest number needs, at least 4)
// and station codes that fit SEED's five characters: the name while it fits, else "G"
// and the number in four base-36 digits.
#pragma once

#include <string>
#include <vector>

namespace velmo {

inline constexpr std::size_t kMostGridPoints = 1000000;
inline constexpr double kKmPerDegree = 111.195;

struct GridPoint {
  std::string name, station;
  double longitude = 0.0, latitude = 0.0;
};

struct GridBox {
  double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
};

// Throw ToolError (status 1) for a box of no extent (lon1 ≥ lon2 or lat1 ≥ lat2), a
// spacing or radius not above 0, latitudes beyond ±89°, or more than kMostGridPoints.
std::vector<GridPoint> box_grid(const GridBox& box, double spacing_km);
std::vector<GridPoint> radius_grid(double lon, double lat, double radius_km, double spacing_km);

// The name and station code of point `number` (from 1) of a grid of `count`.
std::string grid_point_name(std::size_t number, std::size_t count);
std::string grid_station_code(std::size_t number, std::size_t count);

}  // namespace velmo
