// The map of a run: the surface projections of the fault's areas, the hypocentre and
// the sites with their names, with a scale bar, a north arrow and, where the frame's
// origin is known, longitude and latitude ticks and grid lines.
//
// Coordinates are km in the run's local frame: x east, y north, from any origin
// (the caller's; the map only needs them to be one frame). The map keeps one scale
// on both axes so that shapes and distances are true; its extent is that of every
// point given, with a margin.
#pragma once

#include <optional>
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

// The longitude and latitude (deg) of the frame's origin, which the frame is the
// run's projection around (source/coord.h, at depth 0): it gives the map its
// longitude and latitude ticks.
struct MapOrigin {
  double longitude = 0.0;
  double latitude = 0.0;
};

struct FaultMap {
  std::string id = "map";  // prefix of the SVG's ids within a page
  std::string title;
  std::vector<MapArea> areas;
  MapPoint hypocentre;
  bool has_hypocentre = false;
  std::vector<MapSite> sites;
  std::optional<MapOrigin> origin;  // none: no longitude and latitude ticks
  int width = 640;  // px
  int height = 600;
};

// The SVG element; `standalone` adds the XML declaration for a file of its own.
std::string render_map_svg(const FaultMap& map, bool standalone);

// A box on the picture, px (y grows downwards).
struct MapBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool overlaps(const MapBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
struct MapLabel {
  std::string text;
  MapBox box;             // about the text's extent (11 px sans-serif)
  double x = 0, y = 0;    // where the text starts, on its baseline
};
// Where the map puts its names: each site's and area's label at the first place beside
// it that overlaps no other label, no site's mark, the hypocentre, the scale bar or the
// north arrow (else the place of least overlap). `marks` are those boxes that are not
// labels (exposed for the tests).
struct MapLayout {
  std::vector<MapLabel> labels;  // the sites' in order, then the areas'
  std::vector<MapBox> marks;
};
MapLayout map_layout(const FaultMap& map);

// The length of a scale bar for a map `span_km` wide: 1, 2 or 5 × 10^k km, about a
// fifth of the span (exposed for the tests).
double scale_bar_km(double span_km);

}  // namespace velmo
