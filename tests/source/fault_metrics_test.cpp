#include "source/fault_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace velmo {
namespace {

// Sites are placed by their distances east and north of the frame's origin at
// (0°, 0°) on the sphere of the fault frame (6365 km). Horizontal distances hold to a
// metre there; a site 13 km away lies 14 m below the origin's horizontal plane (the
// sphere's curvature), so distances to the plane hold to 20 m.
constexpr double kRadius = 6365.0;
constexpr double kHorizontal = 1e-3, kSlant = 2e-2;  // km

double degrees(double km) {
  return km / kRadius * (180.0 / std::numbers::pi);
}

SiteDistances at(const std::vector<FaultArea>& areas, double east, double north) {
  return site_distances(areas, degrees(east), degrees(north));
}

// Strike north, dipping 45° to the east from a start point 10 km deep at the origin;
// 20 km along strike (10 each side) and 10 km down dip (5 each side): the top edge lies
// 3.536 km west at 6.464 km depth, the bottom edge 3.536 km east at 13.536 km.
FaultArea dipping() {
  FaultArea a;
  a.depth = 10.0;
  a.length = 20.0, a.width = 10.0, a.along_strike = 10.0, a.up_dip = 5.0;
  a.strike = 0.0, a.dip = 45.0;
  a.moment = 1e25;
  return a;
}

// Strike east, vertical, from the surface down to 10 km; 20 km long, centred on the
// start point 5 km deep at (east, 0).
FaultArea vertical(double east) {
  FaultArea a;
  a.longitude = degrees(east), a.depth = 5.0;
  a.length = 20.0, a.width = 10.0, a.along_strike = 10.0, a.up_dip = 5.0;
  a.strike = 90.0, a.dip = 90.0;
  a.moment = 1e25;
  return a;
}

TEST(FaultMetrics, DippingFaultHangingAndFootWall) {
  const double s = std::sqrt(0.5), top_west = 5.0 * s, top_depth = 10.0 - 5.0 * s;
  const std::vector<FaultArea> areas{dipping()};
  struct Case {
    const char* name;
    double east, north;
    double rrup, rjb, rx, ry0;
  };
  const Case cases[] = {
      // Above the rupture: Rjb = 0; the nearest point is on the top edge.
      {"above", 1.0, 2.0, std::hypot(1.0 + top_west, top_depth), 0.0, top_west + 1.0, 0.0},
      // Hanging wall: the nearest point is inside the plane, (8 + 10)·sin 45° away.
      {"hanging wall", 8.0, 0.0, 18.0 * s, 8.0 - top_west, 8.0 + top_west, 0.0},
      // Footwall: the nearest point is on the top edge.
      {"footwall", -8.0, 0.0, std::hypot(8.0 - top_west, top_depth), 8.0 - top_west, top_west - 8.0,
       0.0},
      // Beyond the northern end, on the hanging wall.
      {"beyond the end", 2.0, 13.0, std::hypot(3.0, (2.0 + 10.0) * s), 3.0, 2.0 + top_west, 3.0},
  };
  for (const Case& c : cases) {
    const SiteDistances d = at(areas, c.east, c.north);
    EXPECT_NEAR(d.rrup, c.rrup, kSlant) << c.name;
    EXPECT_NEAR(d.rjb, c.rjb, kHorizontal) << c.name;
    EXPECT_NEAR(d.rx, c.rx, kHorizontal) << c.name;
    EXPECT_NEAR(d.ry0, c.ry0, kHorizontal) << c.name;
    EXPECT_NEAR(d.rhypo, std::hypot(c.east, c.north, 10.0), kSlant) << c.name;
    EXPECT_NEAR(d.repi, std::hypot(c.east, c.north), kHorizontal) << c.name;
  }
  EXPECT_NEAR(top_of_rupture_depth(areas), top_depth, 1e-9);
}

// A vertical fault reaching the surface: Rrup = Rjb; along strike beyond either end
// Ry0 is the distance past that end; Rx is negative on the left of the strike.
TEST(FaultMetrics, VerticalFaultReachingTheSurface) {
  const std::vector<FaultArea> areas{vertical(0.0)};
  struct Case {
    double east, north, rjb, rx, ry0;
  };
  const Case cases[] = {{3.0, 6.0, 6.0, -6.0, 0.0},
                        {15.0, 2.0, std::hypot(5.0, 2.0), -2.0, 5.0},
                        {-14.0, -1.0, std::hypot(4.0, 1.0), 1.0, 4.0},
                        {0.0, 0.0, 0.0, 0.0, 0.0}};
  for (const Case& c : cases) {
    const SiteDistances d = at(areas, c.east, c.north);
    EXPECT_NEAR(d.rjb, c.rjb, kHorizontal) << c.east << ' ' << c.north;
    EXPECT_NEAR(d.rrup, d.rjb, kHorizontal) << c.east << ' ' << c.north;
    EXPECT_NEAR(d.rx, c.rx, kHorizontal) << c.east << ' ' << c.north;
    EXPECT_NEAR(d.ry0, c.ry0, kHorizontal) << c.east << ' ' << c.north;
  }
  EXPECT_NEAR(top_of_rupture_depth(areas), 0.0, 1e-9);
}

// Two vertical areas end to end along strike (east 10 to 30 km the second), the
// second starting first: distances to the union, the hypocentre the second's start,
// Ztor the shallower top, Mw from the sum of the moments.
TEST(FaultMetrics, SeveralAreasAsOneRupture) {
  FaultArea first = vertical(0.0), second = vertical(20.0);
  first.depth = 7.0;  // top at 2 km
  first.start_time = 1.5;
  first.moment = 3e25, second.moment = 1e25;
  const std::vector<FaultArea> areas{first, second};
  const SiteDistances near_second = at(areas, 25.0, 3.0);
  EXPECT_NEAR(near_second.rjb, 3.0, kHorizontal);
  EXPECT_NEAR(near_second.rrup, 3.0, kHorizontal);
  EXPECT_NEAR(near_second.ry0, 0.0, kHorizontal);
  EXPECT_NEAR(near_second.rhypo, std::hypot(5.0, 3.0, 5.0), kSlant);
  EXPECT_NEAR(near_second.repi, std::hypot(5.0, 3.0), kHorizontal);
  const SiteDistances beyond = at(areas, 35.0, 0.0);
  EXPECT_NEAR(beyond.ry0, 5.0, kHorizontal);
  EXPECT_NEAR(beyond.rjb, 5.0, kHorizontal);
  // Above the first area, which does not reach the surface.
  const SiteDistances above_first = at(areas, -5.0, 0.0);
  EXPECT_NEAR(above_first.rjb, 0.0, kHorizontal);
  EXPECT_NEAR(above_first.rrup, 2.0, kSlant);

  const Hypocentre h = hypocentre(areas);
  EXPECT_EQ(h.area, 1u);
  EXPECT_EQ(h.longitude, second.longitude);
  EXPECT_EQ(h.depth, 5.0);
  EXPECT_NEAR(top_of_rupture_depth(areas), 0.0, 1e-9);
  // 4e25 dyne·cm = 4e18 N·m.
  EXPECT_NEAR(scenario_magnitude(areas), (std::log10(4e18) - 9.1) / 1.5, 1e-12);
  EXPECT_NEAR(area_magnitude(first), (std::log10(3e18) - 9.1) / 1.5, 1e-12);
}

// Rx of areas on one dipping plane from the fault's upper edge, whichever area comes
// first: an asperity deep on the plane listed before the area that reaches the top. The
// plane of dipping(): its top edge 3.536 km west of the origin; the asperity, 2 km wide
// from the start point down, has its upper edge at the origin.
TEST(FaultMetrics, RxFromTheUpperEdgeOfTheShallowestArea) {
  FaultArea asperity = dipping();
  asperity.width = 2.0;
  asperity.up_dip = 2.0;  // the start point on its upper edge
  const FaultArea whole = dipping();
  const std::vector<FaultArea> areas{asperity, whole};
  EXPECT_EQ(shallowest_area(areas), 1u);
  for (const double east : {-10.0, -3.0, 0.0, 6.0}) {
    const SiteDistances both = at(areas, east, 2.0), one = at({whole}, east, 2.0);
    EXPECT_NEAR(both.rx, one.rx, 1e-12) << east;
    EXPECT_NEAR(both.rx, east + 3.5355339, kHorizontal) << east;
  }
  // Equally shallow: the first.
  EXPECT_EQ(shallowest_area(std::vector<FaultArea>{whole, whole}), 0u);
}

// Ry0 along the first area's strike when a second area is turned: an area striking
// north, dipping 45° to the east, its start point 20 km east, spans 16.464–23.536 km
// east in the first area's frame.
TEST(FaultMetrics, EndsOfATurnedArea) {
  FaultArea turned = dipping();
  turned.longitude = degrees(20.0);
  const std::vector<FaultArea> areas{vertical(0.0), turned};
  const double half = 5.0 * std::sqrt(0.5);
  const SiteDistances d = at(areas, 26.0, 0.0);
  EXPECT_NEAR(d.ry0, 6.0 - half, kHorizontal);
  EXPECT_NEAR(d.rjb, 6.0 - half, kHorizontal);
  EXPECT_NEAR(at(areas, 18.0, 30.0).ry0, 0.0, kHorizontal);
  EXPECT_NEAR(at(areas, -12.0, 0.0).ry0, 2.0, kHorizontal);
}

// Mw 6 is 10^18.1 N·m, 10^25.1 dyne·cm.
TEST(FaultMetrics, MomentMagnitudeAndUnits) {
  EXPECT_NEAR(moment_magnitude(std::pow(10.0, 18.1)), 6.0, 1e-12);
  EXPECT_NEAR(newton_metre_from_dyne_cm(2.5e25), 2.5e18, 1e3);
  EXPECT_NEAR(dyne_cm_from_newton_metre(2.5e18), 2.5e25, 1e10);
  FaultArea a;
  a.moment = std::pow(10.0, 25.1);
  EXPECT_NEAR(area_magnitude(a), 6.0, 1e-12);
}

}  // namespace
}  // namespace velmo
