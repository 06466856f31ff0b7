/*
 * Checks the SVG map by reading its text back, not by comparing it with a stored picture. Maps are
 * built from square areas, drawn with render_map_svg, and their polygon corners are pulled out of
 * the text as pixel coordinates for checks of position, scale and direction. Labels are looked up
 * as plain substrings, in their escaped form. The scale bar's length is also tested on its own.
 */
#include "report/fault_map.h"

#include <gtest/gtest.h>

#include <regex>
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
  // Matches only a polygon whose first attribute is points.
  const std::regex polygon("<polygon points=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), polygon); it != std::sregex_iterator(); ++it) {
    std::istringstream points((*it)[1].str());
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

}  // namespace
}  // namespace velmo
