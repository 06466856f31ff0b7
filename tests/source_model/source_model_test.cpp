// The model of a fault and a magnitude: the areas conserve the moment, tile the fault
// and start as rupture spreading at Vr from the hypocentre reaches them.
#include "source_model/source_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "source/coord.h"
#include "source/thousandths.h"

namespace velmo {
namespace {

SourceModelOptions fault(double mw, double length, double width, int asperities) {
  SourceModelOptions o;
  o.output = "m.toml";
  o.origin = {135.0, 35.0};
  o.strike = 40.0;
  o.dip = 70.0;
  o.length = length;
  o.width = width;
  o.top_depth = 2.0;
  o.mw = mw;
  o.asperities = asperities;
  return o;
}

struct Case {
  double mw, length, width;
  int asperities;
};
const Case kCases[] = {{5.5, 8.0, 6.0, 1},    {6.5, 24.0, 16.0, 1}, {6.5, 24.0, 16.0, 2},
                       {7.0, 50.0, 20.0, 2},  {7.5, 80.0, 28.0, 1}, {7.5, 80.0, 28.0, 3},
                       {8.0, 420.0, 30.0, 2}, {8.0, 420.0, 30.0, 3}};

bool overlap(const Rectangle& a, const Rectangle& b) {
  return a.x < b.x + b.length && b.x < a.x + a.length && a.y < b.y + b.width && b.y < a.y + a.width;
}

TEST(SourceModel, AreasConserveTheMomentAndTileTheFault) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "Mw " << c.mw << ", " << c.asperities << " asperities");
    const SourceModel m = build_source_model(fault(c.mw, c.length, c.width, c.asperities));
    ASSERT_GT(m.areas.size(), static_cast<std::size_t>(c.asperities));
    double moment = 0.0, asperity_moment = 0.0;
    std::int64_t covered = 0;
    for (std::size_t i = 0; i < m.areas.size(); ++i) {
      const FaultArea& a = m.areas[i];
      EXPECT_EQ(a.asperity, i < static_cast<std::size_t>(c.asperities)) << a.name;
      const Rectangle& r = a.rectangle;
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.length > 0 && r.width > 0 &&
                  r.x + r.length <= m.fault.length && r.y + r.width <= m.fault.width)
          << a.name;
      for (std::size_t j = 0; j < i; ++j) {
        EXPECT_FALSE(overlap(r, m.areas[j].rectangle)) << a.name << " and " << m.areas[j].name;
      }
      covered += r.area();
      moment += a.moment;
      if (a.asperity) asperity_moment += a.moment;
    }
    EXPECT_EQ(covered, m.fault.length * m.fault.width);
    EXPECT_NEAR(moment, moment_from_mw(c.mw), 1e-12 * moment_from_mw(c.mw));
    EXPECT_NEAR(asperity_moment, m.values.asperity_moment, 1e-12 * asperity_moment);
  }
}

// Each asperity is as square as the width allows and holds its share of Sa to the
// 0.001 km grid; the shares of 2:1 (the default of two) and equal ones otherwise.
TEST(SourceModel, AsperitiesAreAsSquareAsTheWidthAllows) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "Mw " << c.mw << ", " << c.asperities << " asperities");
    const SourceModel m = build_source_model(fault(c.mw, c.length, c.width, c.asperities));
    double total = 0.0;
    for (int i = 0; i < c.asperities; ++i) {
      const Rectangle& r = m.areas[static_cast<std::size_t>(i)].rectangle;
      const double share =
          c.asperities == 2 ? (i == 0 ? 2.0 / 3.0 : 1.0 / 3.0) : 1.0 / c.asperities;
      const double Sa = m.values.asperity_area * share;
      EXPECT_NEAR(m.asperity_areas[static_cast<std::size_t>(i)], Sa, 1e-12 * Sa);
      EXPECT_EQ(r.width, std::min(to_thousandths(std::sqrt(Sa)), m.fault.width));
      EXPECT_NEAR(static_cast<double>(r.area()) / 1e6, Sa, 1e-3 * (r.length + r.width) / 1e3);
      total += std::pow(Sa, 1.5);
    }
    for (int i = 0; i < c.asperities; ++i) {
      const double Sa = m.asperity_areas[static_cast<std::size_t>(i)];
      EXPECT_NEAR(m.areas[static_cast<std::size_t>(i)].moment,
                  m.values.asperity_moment * std::pow(Sa, 1.5) / total,
                  1e-12 * m.values.asperity_moment);
    }
  }
}

// The start point of an area is its point nearest the hypocentre, placed in the run's
// fault frame; its start time is the distance from the hypocentre's placed point over
// Vr (0 for the areas that hold the hypocentre). Rise times and element counts follow
// their relations.
TEST(SourceModel, StartPointsAndTimesFollowRuptureFromTheHypocentre) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "Mw " << c.mw << ", " << c.asperities << " asperities");
    const SourceModel m = build_source_model(fault(c.mw, c.length, c.width, c.asperities));
    const double vr = 0.72 * 3.5;
    const double hx = (*m.options.hypocentre)[0], hy = (*m.options.hypocentre)[1];
    // The default hypocentre: the middle of the largest asperity's lower edge.
    const Rectangle& first = m.areas[0].rectangle;
    EXPECT_EQ(to_thousandths(hy), first.y + first.width);
    EXPECT_LE(std::abs(to_thousandths(hx) - (first.x + first.length / 2)), 1);
    const double W = from_thousandths(m.fault.width);
    for (const FaultArea& a : m.areas) {
      SCOPED_TRACE(a.name);
      const Rectangle& r = a.rectangle;
      // The nearest point, and where the start point was placed (within the rounding
      // of its coordinates to 0.001°, about 100 m).
      const double nx = std::clamp(hx, from_thousandths(r.x), from_thousandths(r.x + r.length));
      const double ny = std::clamp(hy, from_thousandths(r.y), from_thousandths(r.y + r.width));
      EXPECT_LT(std::hypot(a.start_x - nx, a.start_y - ny), 0.1);
      // The written start point in the frame of the fault's origin.
      double xf = 0, yf = 0, zf = 0;
      to_fault_frame(135.0, 35.0, 2.0, 40.0, 70.0, from_thousandths(a.start.longitude),
                     from_thousandths(a.start.latitude), from_thousandths(a.start.depth), xf, yf,
                     zf);
      EXPECT_NEAR(xf, from_thousandths(r.x + a.start.along_strike), 0.002);
      EXPECT_NEAR(-yf, W - from_thousandths(a.start.up_dip + (m.fault.width - r.y - r.width)),
                  0.002);
      EXPECT_LT(std::abs(zf), 0.1);
      // Start time: the distance from the hypocentre's placed point over Vr.
      EXPECT_DOUBLE_EQ(a.rupture_velocity, vr);
      const bool holds = nx == hx && ny == hy;
      if (holds) {
        EXPECT_EQ(a.start_time, 0.0);
      }
      EXPECT_NEAR(a.start_time * vr, std::hypot(nx - hx, ny - hy), 0.15);
      // The rise time of the area's own moment, 2.03e-9 (M0 in dyne·cm)^(1/3) s.
      EXPECT_NEAR(a.rise_time, 2.03e-9 * std::cbrt(a.moment * 1e7), 1e-15);
    }
    // Between two areas, start times differ by their placed points' distance over Vr
    // at most (the rupture front is a circle about the hypocentre).
    for (const FaultArea& a : m.areas) {
      for (const FaultArea& b : m.areas) {
        EXPECT_LE(std::abs(a.start_time - b.start_time) * vr,
                  std::hypot(a.start_x - b.start_x, a.start_y - b.start_y) + 1e-9);
      }
    }
  }
}

// The recipe's rise time, 0.5·W/Vr of the asperity's width and of the fault's.
TEST(SourceModel, RecipeRiseTimeOnRequest) {
  SourceModelOptions o = fault(6.5, 24.0, 16.0, 2);
  o.rise_time = "recipe";
  const SourceModel m = build_source_model(o);
  for (const FaultArea& a : m.areas) {
    const double w = from_thousandths(a.asperity ? a.rectangle.width : m.fault.width);
    EXPECT_DOUBLE_EQ(a.rise_time, 0.5 * w / (0.72 * 3.5)) << a.name;
  }
}

// The level each area makes, written out: EM0 (2π FC)² √(NL·NW) with EM0 = M0/(NL NW NSUP)
// and FC = 0.66 β/√(element area).
double level_of(const FaultArea& a, double beta) {
  const double nl = static_cast<double>(a.elements_along_strike);
  const double nw = static_cast<double>(a.elements_along_dip);
  const double element = from_thousandths(a.rectangle.length) *
                         from_thousandths(a.rectangle.width) / (nl * nw);
  const double fc = 0.66 * beta / std::sqrt(element);
  return a.moment / (nl * nw * static_cast<double>(a.superposition)) *
         std::pow(2.0 * std::numbers::pi * fc, 2) * std::sqrt(nl * nw);
}

// One to four asperities, Mw 5.5 to 8.0: each asperity makes its level 4πβ² r_i Δσa
// (scaled with the background's to A), the background as one whole its level, within
// 2 %, and the fault A within 5 %; the background's rectangles share one NSUP and one
// element size.
TEST(SourceModel, AreasMakeTheLevelsTheRecipeAssigns) {
  const Case cases[] = {{5.5, 8.0, 5.0, 1},   {6.0, 14.0, 9.0, 2},   {6.5, 24.0, 16.0, 1},
                        {6.5, 24.0, 16.0, 4}, {7.0, 47.0, 18.0, 2},  {7.25, 56.0, 20.0, 3},
                        {7.5, 80.0, 28.0, 2}, {7.5, 80.0, 28.0, 4},  {8.0, 420.0, 30.0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Mw " << c.mw << ", " << c.asperities << " asperities");
    const SourceModel m = build_source_model(fault(c.mw, c.length, c.width, c.asperities));
    const SourceParameters& v = m.values;
    double asperities = 0.0, background = 0.0, total = 0.0, recipe = 0.0;
    std::int64_t nsup = 0, elements = 0;
    std::int64_t least_size = 0, most_size = 1 << 30;  // the background's element size
    for (std::size_t i = 0; i < m.areas.size(); ++i) {
      const FaultArea& a = m.areas[i];
      const double made = level_of(a, 3.5);
      EXPECT_NEAR(made, level_made(a, 3.5), 1e-6 * made) << a.name;
      total += made * made;
      if (a.asperity) {
        // The recipe's own level of the asperity, before the scaling to A.
        const double r = std::sqrt(m.asperity_areas[i] / std::numbers::pi) * 1e3;
        const double own = 4.0 * std::numbers::pi * 3500.0 * 3500.0 * r * v.asperity_stress_drop * 1e6;
        recipe += own * own;
        EXPECT_NEAR(made / a.level, 1.0, 0.02) << a.name;
        EXPECT_NEAR(a.level / own, m.levels.asperities[0] /
                                       (4.0 * std::numbers::pi * 3500.0 * 3500.0 *
                                        std::sqrt(m.asperity_areas[0] / std::numbers::pi) * 1e3 *
                                        v.asperity_stress_drop * 1e6),
                    1e-9)
            << "one scale for every asperity";
        asperities += made * made;
        continue;
      }
      background += made * made;
      if (nsup == 0) nsup = a.superposition;
      EXPECT_EQ(a.superposition, nsup) << a.name;
      elements += a.elements_along_strike * a.elements_along_dip;
      // An element size e gives these counts when ⌈side/e⌉ is them for both sides.
      for (auto [side, n] : {std::pair{a.rectangle.length, a.elements_along_strike},
                             std::pair{a.rectangle.width, a.elements_along_dip}}) {
        least_size = std::max(least_size, (side + n - 1) / n);
        if (n > 1) most_size = std::min<std::int64_t>(most_size, (side - 1) / (n - 1));
      }
    }
    EXPECT_LE(least_size, most_size) << "one element size for the background";
    EXPECT_NEAR(std::sqrt(background) / m.levels.background, 1.0, 0.02);
    EXPECT_NEAR(std::sqrt(asperities + background) / v.short_period_level, 1.0, 0.05);
    EXPECT_NEAR(std::sqrt(total), m.level_made, 1e-6 * m.level_made);
    // The asperities and the background in the recipe's proportion.
    const double scale = v.short_period_level / m.levels.recipe_total;
    EXPECT_NEAR(std::sqrt(recipe) * scale, std::sqrt(asperities), 0.02 * std::sqrt(asperities));
    EXPECT_GT(elements, 0);
  }
}

// The default count: one asperity below Mw 7, two (areas 2:1) from Mw 7; the count of
// the shares given.
TEST(SourceModel, DefaultAsperityCount) {
  struct {
    double mw;
    std::vector<double> shares;
    int count;
  } cases[] = {{6.9, {}, 1}, {7.0, {}, 2}, {7.4, {1, 1, 1}, 3}};
  for (const auto& c : cases) {
    SourceModelOptions o = fault(c.mw, 60.0, 20.0, 0);
    o.asperities.reset();
    o.asperity_ratio = c.shares;
    const SourceModel m = build_source_model(o);
    EXPECT_EQ(*m.options.asperities, c.count) << c.mw;
    EXPECT_EQ(m.asperity_areas.size(), static_cast<std::size_t>(c.count));
    if (c.count == 2) {
      EXPECT_NEAR(m.asperity_areas[0], 2.0 * m.asperity_areas[1], 1e-9);
    }
  }
}

// No magnitude: M0 from the fault's area; a width from the seismogenic layer.
TEST(SourceModel, MomentFromTheAreaAndWidthFromTheLayer) {
  SourceModelOptions o = fault(6.5, 30.0, 0.0, 1);
  o.mw.reset();
  o.width.reset();
  o.top_depth.reset();
  o.seismogenic_depth = Pair{3.0, 18.0};
  SourceModel m = build_source_model(o);
  const double W = 15.0 / std::sin(70.0 * std::numbers::pi / 180.0);
  EXPECT_EQ(m.fault.width, static_cast<std::int64_t>(std::floor(W * 1000.0)));
  EXPECT_EQ(m.fault.top_depth, 3.0);
  EXPECT_TRUE(m.moment_from_area);
  EXPECT_NEAR(scaling_area(m.values.moment), m.values.area, 1e-9 * m.values.area);
  // With a magnitude the width is that of the scaling's area over the length, when less.
  o.mw = 6.0;
  m = build_source_model(o);
  EXPECT_EQ(m.fault.width, static_cast<std::int64_t>(
                               std::floor(scaling_area(moment_from_mw(6.0)) / 30.0 * 1000.0)));
}

}  // namespace
}  // namespace velmo
