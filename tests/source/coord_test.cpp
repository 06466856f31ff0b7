#include "source/coord.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

struct Case {
  const char* name;
  double OLON, OLAT, ODEP, STRIKE, DIP, PLON, PLAT, PDEP;
  double XF, YF, ZF;  // expected, km
};

// Expected values from the geometry of the sphere (R = 6365 km) with true π;
// the routine's single-precision π moves them by less than 1e-5 km.
// Dip 90° is not exactly vertical with that π (cos 90° ≈ −4.4e-8), which
// leaves ZF ≈ −4.4e-7 km at a depth of 10 km.
constexpr double kDrop1 = -0.9694203295695691;  // −6365·(1 − cos 1°)
constexpr double kArc1 = 111.08456697330955;    // 6365·sin 1°
const Case kCases[] = {
    {"point at the origin", 138.25, 35.75, 12.0, 40.0, 70.0, 138.25, 35.75, 12.0, 0, 0, 0},
    {"above the origin, strike 30, dip 60", 0, 0, 10.0, 30.0, 60.0, 0, 0, 0.0, 0, 8.660254037844386,
     5.000000000000001},
    {"above the origin, vertical fault", 140.0, 36.0, 10.0, 75.0, 90.0, 140.0, 36.0, 0.0, 0, 10.0,
     0},
    {"1 deg north, strike 0, dip 90", 0, 0, 0, 0.0, 90.0, 0, 1.0, 0, kArc1, kDrop1, 0},
    {"1 deg north, strike 90, dip 90", 0, 0, 0, 90.0, 90.0, 0, 1.0, 0, 0, kDrop1, -kArc1},
    {"1 deg east, strike 0, dip 90", 0, 0, 0, 0.0, 90.0, 1.0, 0, 0, 0, kDrop1, kArc1},
    {"1 deg east, strike 90, dip 90", 0, 0, 0, 90.0, 90.0, 1.0, 0, 0, kArc1, kDrop1, 0},
    // Strike north, dipping 45 deg to the east from 10 km: the trace is about
    // 10 km west (up dip, on the plane), the hanging wall lies to the east.
    {"up-dip trace, dip 45", 0, 0, 10.0, 0.0, 45.0, -0.09, 0, 0, 0, 14.135249822210145,
     -0.0042193138535635555},
    {"hanging wall, dip 45", 0, 0, 10.0, 0.0, 45.0, 0.09, 0, 0, 0, -0.0042193138535635555,
     14.135249822210145},
};

TEST(Coord, Examples) {
  for (const Case& c : kCases) {
    double XF = -1.0, YF = -1.0, ZF = -1.0;
    to_fault_frame(c.OLON, c.OLAT, c.ODEP, c.STRIKE, c.DIP, c.PLON, c.PLAT, c.PDEP, XF, YF, ZF);
    EXPECT_NEAR(XF, c.XF, 1e-5) << c.name;
    EXPECT_NEAR(YF, c.YF, 1e-5) << c.name;
    EXPECT_NEAR(ZF, c.ZF, 1e-5) << c.name;
  }
}

}  // namespace
}  // namespace velmo
