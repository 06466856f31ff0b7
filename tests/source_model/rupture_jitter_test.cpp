// Rupture jitter: each element an area of its own, tiling its area, carrying its share
// of the moment and level, starting within half a crossing time of the rupture front,
// the same for the same seed.
#include "source_model/rupture_jitter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "source/thousandths.h"
#include "source_model/source_model.h"

namespace velmo {
namespace {

SourceModelOptions jittered(std::int64_t seed) {
  SourceModelOptions o;
  o.output = "m.toml";
  o.origin = {135.0, 35.0};
  o.strike = 20.0;
  o.dip = 60.0;
  o.length = 26.0;
  o.width = 14.0;
  o.top_depth = 2.0;
  o.mw = 6.5;
  o.asperities = 2;
  o.rupture_jitter = seed;
  return o;
}

TEST(RuptureJitter, ElementsTileTheirAreaAndFollowTheFrontWithinHalfACrossing) {
  SourceModelOptions plain = jittered(0);
  plain.rupture_jitter.reset();
  const SourceModel m = build_source_model(plain);
  const SourceModel j = build_source_model(jittered(11));
  std::size_t elements = 0;
  for (const FaultArea& a : m.areas) elements += a.elements_along_strike * a.elements_along_dip;
  ASSERT_EQ(j.areas.size(), elements);
  EXPECT_NEAR(j.level_made, m.level_made, 1e-3 * m.level_made);
  std::size_t k = 0;
  double late = 0.0, early = 0.0;
  for (const FaultArea& a : m.areas) {
    SCOPED_TRACE(a.name);
    double moment = 0.0;
    std::int64_t covered = 0;
    for (std::int64_t n = 0; n < a.elements_along_strike * a.elements_along_dip; ++n, ++k) {
      const FaultArea& e = j.areas[k];
      EXPECT_EQ(e.name.rfind(a.name + " (", 0), 0u) << e.name;
      EXPECT_EQ(e.elements_along_strike * e.elements_along_dip, 1);
      EXPECT_EQ(e.superposition, a.superposition);
      EXPECT_EQ(e.rise_time, a.rise_time);
      const Rectangle& r = e.rectangle;
      EXPECT_TRUE(r.x >= a.rectangle.x && r.y >= a.rectangle.y &&
                  r.x + r.length <= a.rectangle.x + a.rectangle.length &&
                  r.y + r.width <= a.rectangle.y + a.rectangle.width);
      covered += r.area();
      moment += e.moment;
      // The front reaches the element's centre at the area's start time plus its
      // distance from the area's start point over Vr; the draw moves it by at most half
      // the element's crossing time (and the placement of the start points by 0.1 km).
      const double cx = from_thousandths(2 * r.x + r.length) / 2.0;
      const double cy = from_thousandths(2 * r.y + r.width) / 2.0;
      const double front =
          a.start_time + std::hypot(cx - a.start_x, cy - a.start_y) / a.rupture_velocity;
      const double half = 0.5 * std::sqrt(from_thousandths(r.length) * from_thousandths(r.width)) /
                          a.rupture_velocity;
      const double d = e.start_time - front;
      if (e.start_time > 0.0) {
        EXPECT_LE(std::abs(d), half + 0.1 / a.rupture_velocity);
      }
      late = std::max(late, d / half);
      early = std::min(early, d / half);
    }
    EXPECT_EQ(covered, a.rectangle.area());
    EXPECT_NEAR(moment, a.moment, 1e-12 * a.moment);
  }
  // The draws spread over the whole interval, both ways.
  EXPECT_GT(late, 0.8);
  EXPECT_LT(early, -0.8);
  // The same seed, the same areas; another seed, other start times.
  const SourceModel again = build_source_model(jittered(11));
  const SourceModel other = build_source_model(jittered(12));
  std::size_t same = 0, differ = 0;
  for (std::size_t i = 0; i < j.areas.size(); ++i) {
    same += again.areas[i].start_time == j.areas[i].start_time ? 1 : 0;
    differ += other.areas[i].start_time != j.areas[i].start_time ? 1 : 0;
  }
  EXPECT_EQ(same, j.areas.size());
  EXPECT_GT(differ, j.areas.size() / 2);
}

}  // namespace
}  // namespace velmo
