// The maps of the ground motion: each mark's colour follows its value on the scale,
// grids are drawn as cells, the fault's projection is placed back in degrees, and
// maps.geojson holds every site once with its measures.
#include "report/measure_map.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "report/ground_motion_maps.h"

namespace velmo {
namespace {

struct Mark {
  std::string element, fill;
  double value;
};

// The marks of the SVG that carry a value, by site name.
std::map<std::string, Mark> marks_of(const std::string& svg) {
  std::map<std::string, Mark> out;
  const std::regex mark("<(circle|rect)[^>]*fill=\"([^\"]*)\" ?[^>]*data-site=\"([^\"]*)\" data-value=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), mark); it != std::sregex_iterator(); ++it)
    out[(*it)[3]] = {(*it)[1], (*it)[2], (*it)[4].length() ? std::stod((*it)[4]) : std::nan("")};
  return out;
}

int red(const std::string& hex) { return std::stoi(hex.substr(1, 2), nullptr, 16); }
int blue(const std::string& hex) { return std::stoi(hex.substr(5, 2), nullptr, 16); }

TEST(MeasureMap, EachSitesColourFollowsItsValue) {
  MeasureMap m;
  m.title = "PGA";
  m.unit = "cm/s²";
  const double values[] = {3.0, 30.0, 300.0, 95.0, 12.5};
  for (int i = 0; i < 5; ++i)
    m.sites.push_back({"S" + std::to_string(i), {135.0 + 0.037 * i, 35.0 + 0.011 * i * i}, values[i]});
  m.sites.push_back({"none", {135.1, 35.1}, std::nan("")});
  const std::string svg = render_measure_map_svg(m, true);
  const std::map<std::string, Mark> marks = marks_of(svg);
  ASSERT_EQ(marks.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    const Mark& k = marks.at("S" + std::to_string(i));
    EXPECT_EQ(k.element, "circle");  // scattered sites: dots
    EXPECT_EQ(k.value, values[i]);
    EXPECT_EQ(k.fill, scale_colour(scale_position(values[i], 3.0, 300.0)));
  }
  // The smallest value is the scale's dark end, the largest its yellow end, and the
  // colours of the sorted values run along the scale (the red rises past the blue).
  EXPECT_EQ(marks.at("S0").fill, scale_colour(0.0));
  EXPECT_EQ(marks.at("S2").fill, scale_colour(1.0));
  EXPECT_GT(blue(marks.at("S0").fill), red(marks.at("S0").fill));
  EXPECT_GT(red(marks.at("S2").fill), blue(marks.at("S2").fill));
  EXPECT_EQ(scale_position(30.0, 3.0, 300.0), 0.5);
  EXPECT_EQ(marks.at("none").fill, "none");
  // The colour bar, its unit and both ends' values; longitude and latitude ticks.
  EXPECT_NE(svg.find("cm/s²</text>"), std::string::npos);
  EXPECT_NE(svg.find("max 300</text>"), std::string::npos);
  EXPECT_NE(svg.find("min 3</text>"), std::string::npos);
  EXPECT_NE(svg.find("longitude (°E)"), std::string::npos);
  EXPECT_NE(svg.find("°</text>"), std::string::npos);
}

TEST(MeasureMap, SitesOnALatticeAreCellsAndOthersDots) {
  MeasureMap m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c)
      m.sites.push_back({"G" + std::to_string(r * 5 + c), {139.0 + 0.011 * c, 35.0 + 0.009 * r}, 1.0 + r + c});
  m.sites.push_back({"station", {139.0237, 35.0133}, 4.0});
  const std::optional<GridCells> g = grid_cells([&] {
    std::vector<LonLat> p;
    for (const MapValue& v : m.sites) p.push_back(v.at);
    return p;
  }());
  ASSERT_TRUE(g);
  EXPECT_NEAR(g->dlon, 0.011, 1e-7);
  EXPECT_NEAR(g->dlat, 0.009, 1e-7);
  const std::map<std::string, Mark> marks = marks_of(render_measure_map_svg(m, false));
  EXPECT_EQ(marks.at("G7").element, "rect");
  EXPECT_EQ(marks.at("station").element, "circle");
  // Scattered sites are no grid.
  EXPECT_FALSE(grid_cells({{0, 0}, {0.3, 0.1}, {0.7, 0.5}, {1.1, 0.2}, {0.2, 0.9}}));
}

TEST(MeasureMap, TheFaultFrameGoesBackToDegrees) {
  const LonLat origin{135.0, 35.0};
  const LonLat east = lon_lat_of(origin, 10.0, 0.0), north = lon_lat_of(origin, 0.0, 10.0);
  EXPECT_NEAR(north.lat - 35.0, 10.0 / (6365.0 * 3.141592653589793 / 180.0), 1e-6);
  EXPECT_NEAR(north.lon, 135.0, 1e-12);
  EXPECT_NEAR((east.lon - 135.0) * std::cos(35.0 * 3.141592653589793 / 180.0),
              10.0 / (6365.0 * 3.141592653589793 / 180.0), 1e-5);
}

TEST(MapsGeojson, HoldsEverySiteOnceWithItsMeasures) {
  MapLayer median{"median", "median", {}}, p84{"84th percentile", "p84", {}};
  for (int i = 0; i < 7; ++i) {
    SiteMapMeasures s;
    s.name = "S" + std::to_string(i);
    s.at = {10.0 + i, 45.0};
    s.pga = 100.0 + i;
    s.pgv = 5.0;
    s.psa[1] = 50.0;
    if (i == 3) s.phase_from = "S0", s.phase_from_km = 2.5;
    median.sites.push_back(s);
    s.pga *= 1.6;
    p84.sites.push_back(s);
  }
  median.sites[6].at.lon = std::nan("");  // a site without a place has no feature
  p84.sites[6].at.lon = std::nan("");
  const nlohmann::json j = nlohmann::json::parse(maps_geojson({median, p84}));
  EXPECT_EQ(j.at("type"), "FeatureCollection");
  std::set<std::string> names;
  for (const auto& f : j.at("features")) {
    EXPECT_EQ(f.at("geometry").at("type"), "Point");
    const std::string name = f.at("properties").at("name");
    EXPECT_TRUE(names.insert(name).second) << name;
    const int i = name[1] - '0';
    EXPECT_EQ(f.at("geometry").at("coordinates")[0], 10.0 + i);
    EXPECT_EQ(f.at("properties").at("pga_cm_s2_median"), 100.0 + i);
    EXPECT_EQ(f.at("properties").at("pga_cm_s2_p84"), (100.0 + i) * 1.6);
    EXPECT_EQ(f.at("properties").at("psa_1s_cm_s2_median"), 50.0);
  }
  EXPECT_EQ(names.size(), 6u);
  EXPECT_EQ(j.at("features")[3].at("properties").at("phase_from"), "S0");

  const std::optional<ReportPart> part = ground_motion_maps_part({median, p84}, nullptr);
  ASSERT_TRUE(part);
  std::set<std::string> files;
  for (const ReportFile& f : part->files) files.insert(f.name);
  EXPECT_EQ(files.size(), 11u);  // 5 measures × 2 layers, and maps.geojson
  EXPECT_TRUE(files.count("figures/map_psa_0_3s_p84.svg"));
  EXPECT_TRUE(files.count("maps.geojson"));
  // The page names whose record gave a site its phase, and how far away.
  EXPECT_NE(part->html.find("<td class=\"t\">S3</td><td class=\"t\">S0</td><td>2.50</td>"),
            std::string::npos);
}

}  // namespace
}  // namespace velmo
