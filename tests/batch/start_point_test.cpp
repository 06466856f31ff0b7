#include "source/start_point.h"

#include <gtest/gtest.h>

#include "source/thousandths.h"
#include "source/coord.h"

namespace velmo {
namespace {

struct Case {
  double lon, lat, dep, hx, hy, strike, dip;
  double new_hx, new_hy;
};

// The moved start point, seen from the old one, lies where the new distances put
// it: (new − old) along strike and up dip, in the old plane to within the
// rounding of its coordinates; the distances written agree with its position to
// a metre, so the area's edges do not move.
TEST(StartPoint, MovesWithinThePlaneAndKeepsTheEdges) {
  const Case cases[] = {
      {135.04, 35.01, 12.0, 4.0, 3.0, 40.0, 80.0, 12.0, 7.5},
      {135.04, 35.01, 12.0, 4.0, 3.0, 40.0, 80.0, 4.0, 3.0},  // no move
      {-122.3, 37.8, 8.0, 10.0, 5.0, 330.0, 90.0, 0.0, 0.0},  // to a corner, vertical
      {0.0, 0.0, 20.0, 50.0, 10.0, 90.0, 10.0, 100.0, 20.0},  // shallow dip, far
      {24.5, 61.0, 15.0, 2.0, 2.0, 200.0, 45.0, 30.0, 12.0},  // high latitude
      {172.6, -43.5, 5.0, 7.0, 4.0, 0.0, 60.0, 1.5, 9.0},     // south
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lon << "," << c.lat << " strike " << c.strike << " dip "
                                    << c.dip << " to " << c.new_hx << "," << c.new_hy);
    const AreaPlacement area{c.lon, c.lat, c.dep, c.hx, c.hy, c.strike, c.dip};
    const StartPoint s = move_start_point(area, c.new_hx, c.new_hy);
    for (std::int64_t v : {s.longitude, s.latitude, s.depth, s.along_strike, s.up_dip})
      EXPECT_TRUE(fits_f8_3(v));
    double xf, yf, zf;
    to_fault_frame(c.lon, c.lat, c.dep, c.strike, c.dip, from_thousandths(s.longitude),
                   from_thousandths(s.latitude), from_thousandths(s.depth), xf, yf, zf);
    EXPECT_NEAR(xf, c.new_hx - c.hx, 0.08);
    EXPECT_NEAR(yf, c.new_hy - c.hy, 0.08);
    EXPECT_NEAR(zf, 0.0, 0.08);
    EXPECT_NEAR(from_thousandths(s.along_strike), c.hx + xf, 0.0006);
    EXPECT_NEAR(from_thousandths(s.up_dip), c.hy + yf, 0.0006);
    EXPECT_NEAR(from_thousandths(s.along_strike), c.new_hx, 0.08);
    EXPECT_NEAR(from_thousandths(s.up_dip), c.new_hy, 0.08);
  }
}

}  // namespace
}  // namespace velmo
