/*
 * Checks that a box or a circle is filled with points at a given spacing in kilometres, and that
 * names and station codes stay distinct. Expected steps in degrees are worked out here from
 * 111.195 km per degree, then confirmed through surface_km_apart. Refused input must surface as a
 * ToolError. The tests share no state.
 */
#include "sites/site_grid.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>

#include "tool/place_distance.h"
#include "tool/tool_error.h"

namespace velmo {
namespace {

TEST(SiteGrid, BoxHoldsItsRowsAndColumnsAtTheSpacing) {
  // 0.2° of latitude at 2 km: 12 rows (111.195 km/°: 22.2 km, the north edge 0.24 km past
  // the 12th row); longitudes at 35.1° are 2 / (111.195 cos 35.1°) apart.
  const std::vector<GridPoint> g = box_grid({139.0, 35.0, 139.3, 35.2}, 2.0);
  const double dlat = 2.0 / 111.195;
  const double dlon = 2.0 / (111.195 * std::cos(35.1 * 3.14159265358979323846 / 180.0));
  // 0.3 / dlon is about 13.65, so 14 columns fit, the first on the western edge, and the grid
  // holds 12 × 14 = 168 points.
  const std::size_t rows = 12, columns = static_cast<std::size_t>(0.3 / dlon) + 1;
  ASSERT_EQ(rows, static_cast<std::size_t>(0.2 / dlat) + 1);
  ASSERT_EQ(g.size(), rows * columns);
  EXPECT_EQ(g.front().name, "G0001");
  // The fixed "G0" suits a three-digit count only: 168 points end at G0168.
  EXPECT_EQ(g.back().name, "G0" + std::to_string(g.size()));
  EXPECT_NEAR(g[1].longitude - g[0].longitude, dlon, 1e-12);
  // Points run west to east within a row and rows run northwards, so index columns is the first
  // point of the second row.
  EXPECT_NEAR(g[columns].latitude - g[0].latitude, dlat, 1e-12);
  // Neighbours are 2 km apart, east and north (to the flat-earth rule's rounding).
  EXPECT_NEAR(surface_km_apart(g[0].longitude, 35.1, g[1].longitude, 35.1), 2.0, 1e-9);
  EXPECT_NEAR(surface_km_apart(g[0].longitude, g[0].latitude, g[columns].longitude,
                               g[columns].latitude), 2.0, 1e-9);
  std::set<std::string> names, codes;
  for (const GridPoint& p : g) {
    names.insert(p.name);
    codes.insert(p.station);
    EXPECT_LE(p.latitude, 35.2 + 1e-12);
    EXPECT_LE(p.longitude, 139.3 + 1e-12);
  }
  EXPECT_EQ(names.size(), g.size());
  EXPECT_EQ(codes.size(), g.size());
}

TEST(SiteGrid, RadiusKeepsThePointsWithinIt) {
  const std::vector<GridPoint> g = radius_grid(10.0, 45.0, 5.0, 1.0);
  // About pi r² / spacing² points (78.5), the centre among them.
  EXPECT_GT(g.size(), 70u);
  EXPECT_LT(g.size(), 90u);
  bool centre = false;
  for (const GridPoint& p : g) {
    EXPECT_LE(surface_km_apart(10.0, 45.0, p.longitude, p.latitude), 5.0 + 1e-9);
    // Exact equality on purpose: the centre must come out as given, without rounding from the
    // steps.
    centre = centre || (p.longitude == 10.0 && p.latitude == 45.0);
  }
  EXPECT_TRUE(centre);
}

TEST(SiteGrid, CodesFitSeedAndStayUniqueBeyondTenThousand) {
  std::set<std::string> codes;
  for (std::size_t n = 1; n <= 20000; ++n) {
    // G and four digits would run out after 9999 points, so later codes need another pattern
    // within the five characters.
    const std::string c = grid_station_code(n, 20000);
    ASSERT_LE(c.size(), 5u);
    for (char ch : c) ASSERT_TRUE(std::isupper(static_cast<unsigned char>(ch)) || std::isdigit(static_cast<unsigned char>(ch)));
    codes.insert(c);
  }
  EXPECT_EQ(codes.size(), 20000u);
  // The total sets the padding: five digits for 20000 points, but no fewer than four for 99.
  EXPECT_EQ(grid_point_name(7, 20000), "G00007");
  EXPECT_EQ(grid_station_code(7, 99), "G0007");
}

TEST(SiteGrid, RefusesEmptyBoxesAndHugeGrids) {
  EXPECT_THROW(box_grid({139.3, 35.0, 139.0, 35.2}, 1.0), ToolError);
  EXPECT_THROW(box_grid({139.0, 35.0, 139.3, 35.2}, 0.0), ToolError);
  // About 133,000 rows by 200,000 columns, some 27 billion points, must be refused rather than
  // built.
  EXPECT_THROW(box_grid({0.0, -60.0, 180.0, 60.0}, 0.1), ToolError);
  EXPECT_THROW(radius_grid(0.0, 0.0, -1.0, 1.0), ToolError);
  EXPECT_THROW(radius_grid(0.0, 89.5, 1.0, 1.0), ToolError);
}

}  // namespace
}  // namespace velmo
