// The map of a run: the surface projections of the fault's areas, the hypocentre and
// the sites with their names, with a scale bar and a north arrow.
//
// Coordinates are km in the run's local frame: x east, y north, from any origin
// (the caller's; the map only needs them to be one frame). The map keeps one scale
// on both axes so that shapes and distances are true; its extent is that of every
// point given, with a margin.
#pragma once

#include <string>
#include <vector>

namespace velmo {

struct MapPoint {
  double x = 0.0;  // km east
  double y = 0.0;  // km north
};

struct MapArea {
  std::vector<MapPoint> outline;  // the surface projection's corners, in order
  MapPoint top_edge[2];           // the upper edge, drawn heavier
  std::string label;              // "area 1"
};

struct MapSite {
  MapPoint at;
  std::string name;
};

struct FaultMap {
  std::string id = "map";  // prefix of the SVG's ids within a page
  std::string title;
  std::vector<MapArea> areas;
  MapPoint hypocentre;
  bool has_hypocentre = false;
  std::vector<MapSite> sites;
  int width = 520;  // px
  int height = 420;
};

// The SVG element; `standalone` adds the XML declaration for a file of its own.
std::string render_map_svg(const FaultMap& map, bool standalone);

// The length of a scale bar for a map `span_km` wide: 1, 2 or 5 × 10^k km, about a
// fifth of the span (exposed for the tests).
double scale_bar_km(double span_km);

}  // namespace velmo
