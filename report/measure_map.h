// A map of one ground-motion measure at the sites, coloured by value.
//
// Coordinates: degrees (east longitude, north latitude), drawn on a plate carrée
// with x shrunk by the cosine of the middle latitude so that shapes near the centre
// are true; longitude and latitude ticks (svg_plot.h's linear ticks) on the frame.
// The colour scale is logarithmic from the smallest to the largest positive value
// (a decade either way of a single value), a sequential scale from dark blue
// through green to yellow, drawn as a bar with its ticks and the unit. Each site is
// a dot; the sites that stand on a regular lattice (grid_cells) are drawn as the
// filled cells of that lattice. The fault's areas are drawn as their surface
// projections (upper edge heavier) and the epicentre as a star.
//
// Every mark carries its value: data-value="V" (the shortest round-trip text) and
// data-site="NAME", so the SVG can be checked and read back.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

struct LonLat {
  double lon = 0.0, lat = 0.0;
};

struct MapValue {
  std::string name;
  LonLat at;
  double value = 0.0;  // NaN or ≤ 0: drawn hollow, not coloured
};

struct FaultOutline {
  std::vector<LonLat> corners;
  std::array<LonLat, 2> top_edge;
};

struct MeasureMap {
  std::string id = "measure-map";  // prefix of the SVG's ids within a page
  std::string title;
  std::string unit;  // "cm/s²"
  std::vector<MapValue> sites;
  std::vector<FaultOutline> fault;
  std::optional<LonLat> epicentre;
  int width = 620;
};

std::string render_measure_map_svg(const MeasureMap& map, bool standalone);

// The colour of position t in [0, 1] of the scale ("#rrggbb").
std::string scale_colour(double t);
// The position of `value` on a scale from `lo` to `hi` (logarithmic), in [0, 1].
double scale_position(double value, double lo, double hi);

// The lattice steps (degrees) of the sites that stand on a regular grid: the most
// common spacing of the distinct longitudes and latitudes; a site is on the grid when
// another is one step away east, west, north or south. Nullopt when fewer than four
// sites are.
struct GridCells {
  double dlon = 0.0, dlat = 0.0;
  std::vector<bool> on_grid;  // per site
};
std::optional<GridCells> grid_cells(const std::vector<LonLat>& sites);

// A point of the surface at (east, north) km from `origin` in run.json's map frame (an
// orthographic projection on a sphere of 6365 km about the epicentre), as degrees.
LonLat lon_lat_of(const LonLat& origin, double east_km, double north_km);

}  // namespace velmo
