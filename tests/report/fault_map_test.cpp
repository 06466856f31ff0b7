#include "report/fault_map.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace velmo {
namespace {

// Corners run from the south-west, counter-clockwise with north up: corner 0 to 1 is the south
// side, 0 to 3 the west side. The first test's pixel checks rely on this order.
MapArea square_area(double x, double y, double side, const std::string& label) {
  MapArea a;
  a.outline = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  a.top_edge[0] = {x, y + side};
  a.top_edge[1] = {x + side, y + side};
  a.label = label;
  return a;
}

// The corners of every polygon, in px.
std::vector<std::vector<std::pair<double, double>>> polygons_of(const std::string& svg) {
  std::vector<std::vector<std::pair<double, double>>> out;
  const std::string tag = "<polygon points=\"";
  for (std::size_t at = svg.find(tag); at != std::string::npos; at = svg.find(tag, at + 1)) {
    const std::size_t start = at + tag.size();
    std::istringstream points(svg.substr(start, svg.find('"', start) - start));
    std::vector<std::pair<double, double>> corners;
    double x, y;
    char comma;
    while (points >> x >> comma >> y) corners.push_back({x, y});
    out.push_back(corners);
  }
  return out;
}

TEST(FaultMap, DrawsEveryAreaSiteAndTheHypocentreInsideThePicture) {
  FaultMap map;
  map.title = "Sites & areas";
  map.areas = {square_area(0, 0, 10, "area 1"), square_area(12, 3, 6, "area 2")};
  map.hypocentre = {4, 2};
  map.has_hypocentre = true;
  // Both sites lie outside the areas, which span x 0 to 18 and y 0 to 10, so the picture must
  // reach beyond the outlines.
  map.sites = {{{-20, 5}, "S<1>"}, {{30, 25}, "S2"}};
  const std::string svg = render_map_svg(map, true);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  const auto polygons = polygons_of(svg);
  ASSERT_EQ(polygons.size(), 2u);
  for (const auto& corners : polygons) {
    ASSERT_EQ(corners.size(), 4u);
    for (const auto& [x, y] : corners) {
      EXPECT_GE(x, 0);
      EXPECT_LE(x, map.width);
      EXPECT_GE(y, 0);
      EXPECT_LE(y, map.height);
    }
  }
  // One scale on both axes: a square stays a square; north is up (y grows down in px).
  const auto& first = polygons[0];
  EXPECT_NEAR(first[1].first - first[0].first, first[0].second - first[3].second, 0.11);
  EXPECT_GT(first[0].second, first[3].second);
  for (const char* part : {"S&lt;1&gt;", ">S2<", "area 1", "area 2", "hypocentre", ">N<", " km<",
                           "Sites &amp; areas"})
    EXPECT_NE(svg.find(part), std::string::npos) << part;
}

TEST(FaultMap, OneAreaAndNoSitesStillHasItsScale) {
  FaultMap map;
  map.areas = {square_area(0, 0, 40, "")};
  const std::string svg = render_map_svg(map, false);
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_EQ(polygons_of(svg).size(), 1u);
  EXPECT_NE(svg.find(">5 km<"), std::string::npos) << svg;  // 40 km and the margins: a 5 km bar
  // No hypocentre: the legend's circle is the only one.
  EXPECT_EQ(svg.find("<circle"), svg.rfind("<circle"));
  EXPECT_GT(svg.find("<circle"), svg.find("fault area"));
}

TEST(FaultMap, ScaleBarIsARoundFifthOfTheSpan) {
  const struct {
    double span, bar;
  } cases[] = {{50, 10}, {100, 20}, {260, 50}, {9, 1}, {4, 0.5}, {1000, 200}};
  // The bar is the largest 1, 2 or 5 times a power of ten within a fifth of the span: 260 gives
  // 52, hence 50; 4 gives 0.8, hence 0.5.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(scale_bar_km(c.span), c.bar) << c.span;
}

// Names close together (a site beside an area's label, a site on the hypocentre): every
// label is placed clear of the others, of every site's mark and of the hypocentre.
TEST(FaultMap, LabelsDoNotOverlapEachOtherOrTheMarks) {
  FaultMap map;
  map.areas = {square_area(0, 0, 4, "area 1"), square_area(4.5, 0, 4, "area 2")};
  map.hypocentre = {0.2, 0.2};
  map.has_hypocentre = true;
  map.sites = {{{0.0, 0.0}, "OAKLAND"}, {{6.5, 2.0}, "SITE02"}, {{6.9, 2.3}, "SITE03"},
               {{30, 30}, "FAR AWAY"}, {{-30, -30}, "SW"}};
  const MapLayout layout = map_layout(map);
  ASSERT_EQ(layout.labels.size(), 7u);
  for (std::size_t i = 0; i < layout.labels.size(); ++i) {
    const MapLabel& a = layout.labels[i];
    for (std::size_t j = i + 1; j < layout.labels.size(); ++j)
      EXPECT_FALSE(a.box.overlaps(layout.labels[j].box)) << a.text << " on " << layout.labels[j].text;
    for (const MapBox& m : layout.marks) EXPECT_FALSE(a.box.overlaps(m)) << a.text;
  }
  const std::string svg = render_map_svg(map, false);
  for (const MapLabel& l : layout.labels) EXPECT_NE(svg.find(">" + l.text + "<"), std::string::npos);
}

// With the frame's origin known, the map has longitude and latitude ticks at round
// degrees, labelled east or west, north or south, and they fall where the projection
// puts those degrees.
TEST(FaultMap, LongitudeAndLatitudeTicks) {
  FaultMap map;
  map.areas = {square_area(-10, -10, 20, "")};
  map.origin = MapOrigin{-122.385, 37.8};
  const std::string svg = render_map_svg(map, false);
  // 20 km and its margins: about 0.3° of longitude, 0.25° of latitude; steps of 0.05°.
  for (const char* label : {">122.40°W<", ">122.35°W<", ">37.80°N<", ">37.85°N<"})
    EXPECT_NE(svg.find(label), std::string::npos) << label << "\n" << svg;
  EXPECT_EQ(svg.find("°E<"), std::string::npos);
  EXPECT_NE(svg.find("clip-path"), std::string::npos);
  // No origin: no ticks.
  map.origin.reset();
  EXPECT_EQ(render_map_svg(map, false).find("°N<"), std::string::npos);
}

}  // namespace
}  // namespace velmo
