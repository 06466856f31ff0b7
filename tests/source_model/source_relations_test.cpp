#include "source_model/source_relations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace velmo {
namespace {

constexpr double kPi = std::numbers::pi;

// The relations written out again in the units of their sources (dyne·cm, cm, bar
// where they are given so), converted here.
struct Expected {
  double S0, D, dsigma, A, r, Sa, dsigma_a, M0a, Db;
  bool fallback;
};

Expected expected(double M0, double S, double rho, double beta) {
  Expected e{};
  const double M0_dyne = M0 * 1e7;
  const double mu = rho * beta * beta * 1e6 * 1e3;  // (g/cm³→kg/m³)·(km/s→m/s)²
  if (M0 < 7.5e18) {
    e.S0 = 2.23e-15 * std::pow(M0_dyne, 2.0 / 3.0);
  } else if (M0 < 1.8e20) {
    e.S0 = 4.24e-11 * std::pow(M0_dyne, 0.5);
  } else {
    e.S0 = M0 / 1e17;
  }
  e.D = M0 / (mu * S * 1e6);
  const double R_m = std::sqrt(S * 1e6 / kPi);
  e.A = 2.46e17 * std::pow(M0_dyne, 1.0 / 3.0) / 1e7;  // dyne·cm/s² → N·m/s²
  if (M0 < 1.8e20) {
    e.dsigma = 7.0 / 16.0 * M0 / std::pow(R_m, 3) / 1e6;
    e.r = 7.0 * kPi / 4.0 * M0 / (e.A * R_m) * std::pow(beta * 1e3, 2) / 1e3;
    e.Sa = kPi * e.r * e.r;
    e.fallback = e.Sa > 0.4 * S || e.Sa < 0.1 * S;
    e.Sa = std::clamp(e.Sa, 0.1 * S, 0.4 * S);
  } else {
    e.dsigma = 3.1;
    e.Sa = 0.22 * S;
  }
  e.dsigma_a = S / e.Sa * e.dsigma;
  e.M0a = std::min(mu * 2.0 * e.D * e.Sa * 1e6, 0.8 * M0);
  e.Db = (M0 - e.M0a) / (mu * (S - e.Sa) * 1e6);
  return e;
}

void expect_near_rel(double got, double want, const char* what) {
  EXPECT_NEAR(got, want, 1e-12 * std::abs(want)) << what;
}

// Over the three stages of the scaling, on faults of their scaling's size and off it.
TEST(SourceRelations, DerivedValuesFollowTheRelations) {
  struct Case {
    double mw, S, rho, beta;
  } cases[] = {{5.5, 48.0, 2.7, 3.5},   {6.5, 384.0, 2.7, 3.5},  {6.5, 200.0, 2.6, 3.2},
               {7.0, 1000.0, 2.7, 3.4}, {7.5, 2240.0, 2.8, 3.6}, {8.0, 12600.0, 2.7, 3.5},
               {8.0, 5000.0, 2.7, 3.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Mw " << c.mw << " S " << c.S);
    const double M0 = moment_from_mw(c.mw);
    expect_near_rel(mw_from_moment(M0), c.mw, "Mw");
    const SourceParameters p = characterize(M0, c.S, c.rho, c.beta);
    const Expected e = expected(M0, c.S, c.rho, c.beta);
    expect_near_rel(p.scaling_area, e.S0, "S(M0)");
    expect_near_rel(p.slip, e.D, "D");
    expect_near_rel(p.stress_drop, e.dsigma, "stress drop");
    expect_near_rel(p.short_period_level, e.A, "A");
    if (M0 < 1.8e20) expect_near_rel(p.asperity_radius, e.r, "r");
    expect_near_rel(p.asperity_area, e.Sa, "Sa");
    EXPECT_EQ(p.asperity_area_fallback, e.fallback);
    expect_near_rel(p.asperity_stress_drop, e.dsigma_a, "asperity stress drop");
    expect_near_rel(p.asperity_slip, 2.0 * e.D, "Da");
    expect_near_rel(p.asperity_moment, e.M0a, "M0a");
    expect_near_rel(p.background_area, c.S - e.Sa, "Sb");
    expect_near_rel(p.background_moment, M0 - e.M0a, "M0b");
    expect_near_rel(p.background_slip, e.Db, "Db");
    expect_near_rel(p.rupture_velocity, 0.72 * c.beta, "Vr");
  }
}

// The worked values for Mw 6.5 on the fault of its scaling: A ≈ 1.02e19 N·m/s²,
// S ≈ 381 km², Δσ ≈ 2.3 MPa, r ≈ 4.3 km, Sa ≈ 57 km², Δσa ≈ 16 MPa.
TEST(SourceRelations, Mw65OnItsScalingAreaGivesTheWorkedValues) {
  const double M0 = moment_from_mw(6.5);
  EXPECT_NEAR(M0, 7.08e18, 0.01e18);
  const SourceParameters p = characterize(M0, scaling_area(M0), 2.7, 3.5);
  EXPECT_NEAR(p.short_period_level, 1.02e19, 0.01e19);
  EXPECT_NEAR(p.area, 381.0, 1.0);
  EXPECT_NEAR(p.stress_drop, 2.3, 0.05);
  EXPECT_NEAR(p.asperity_radius, 4.3, 0.1);
  EXPECT_NEAR(p.asperity_area, 57.0, 1.0);
  EXPECT_NEAR(p.asperity_stress_drop, 16.0, 0.5);
  EXPECT_FALSE(p.asperity_area_fallback);
}

// An asperity area from A outside 0.1–0.4 S is held at the nearer bound (a small
// fault for its moment, and a large one).
TEST(SourceRelations, AsperityAreaOutsideItsRangeIsClamped) {
  const double M0 = moment_from_mw(6.0);
  for (auto [S, share] : {std::pair{20.0, 0.4}, std::pair{2000.0, 0.1}}) {
    const SourceParameters p = characterize(M0, S, 2.7, 3.5);
    EXPECT_TRUE(p.asperity_area_fallback) << S;
    EXPECT_DOUBLE_EQ(p.asperity_area, share * S);
  }
}

// Mw 5.0 to 8.5 in steps of 0.05 on faults of S(M0): Δσa, Sa/S and the recipe's levels
// over A (the areas' levels are scaled to A itself) move by less than 6 % a step except where the relations themselves
// switch: S(M0) at 7.5e18 N·m (the second stage's area is 7 % smaller) and Sa = 0.22 S
// with Δσ = 3.1 MPa from 1.8e20 N·m (Sa/S from 0.4 to 0.22).
TEST(SourceRelations, TheBranchesJoinWithoutJumpsOfTheirOwn) {
  auto values = [](double mw) {
    const double M0 = moment_from_mw(mw);
    const SourceParameters p = characterize(M0, scaling_area(M0), 2.7, 3.5);
    const AreaLevels l = recipe_levels(p, {p.asperity_area}, std::sqrt(p.area / 2.0), 3.5);
    return std::array<double, 3>{p.asperity_stress_drop, p.asperity_area / p.area,
                                 l.recipe_total / p.short_period_level};
  };
  const char* names[] = {"Δσa", "Sa/S", "recipe level / A"};
  int own_jumps = 0;
  for (int i = 0; i < 70; ++i) {
    const double mw = 5.0 + 0.05 * i, next = mw + 0.05;
    const bool switches = (moment_from_mw(mw) < kFirstStageEnd) !=
                              (moment_from_mw(next) < kFirstStageEnd) ||
                          (moment_from_mw(mw) < kSecondStageEnd) !=
                              (moment_from_mw(next) < kSecondStageEnd);
    const auto a = values(mw), b = values(next);
    for (int k = 0; k < 3; ++k) {
      const double step = std::fabs(std::log(b[k] / a[k]));
      if (switches) {
        own_jumps += step > 0.06 ? 1 : 0;
      } else {
        EXPECT_LT(step, 0.06) << names[k] << " from Mw " << mw;
      }
    }
  }
  // The second stage's smaller area, and Sa/S from 0.4 to 0.22 where Δσ = 3.1 MPa.
  EXPECT_GE(own_jumps, 1);
  const double below = values(mw_from_moment(kSecondStageEnd) - 0.01)[0];
  const double above = values(mw_from_moment(kSecondStageEnd) + 0.01)[0];
  EXPECT_NEAR(above / below, 1.0, 0.06) << "Δσa across the large-event stress drop";
}

// S(M0) and its inverse agree in each stage; at 1.8e20 N·m the second and third stage
// meet (4.24e-11·√1.8e27 ≈ 1799 km², 1.0e-17·1.8e20 = 1800 km²). At 7.5e18 N·m the
// first stage ends at 396.6 km² and the second starts at 367.2 km²: an area between
// the two is taken by the first stage.
TEST(SourceRelations, AreaOfAMomentAndItsInverse) {
  for (double M0 : {1e17, 5e18, 7.4e18, 1e19, 5e19, 1.7e20, 1.9e20, 1e21}) {
    EXPECT_NEAR(moment_from_area(scaling_area(M0)), M0, 1e-12 * M0) << M0;
  }
  const double second = scaling_area(7.6e18);  // 369.6 km², also a first-stage area
  EXPECT_LT(second, scaling_area(7.4e18));
  const double M0 = moment_from_area(second);
  EXPECT_LT(M0, kFirstStageEnd);
  EXPECT_NEAR(scaling_area(M0), second, 1e-12 * second);
  EXPECT_EQ(scaling_stage(7.5e18), ScalingStage::SecondStage);
  EXPECT_EQ(scaling_stage(1.8e20), ScalingStage::Murotani);
  EXPECT_NEAR(scaling_area(1.8e20 * (1 - 1e-15)), scaling_area(1.8e20), 2.0);
}

TEST(SourceRelations, AsperityMomentsGrowWithAreaToTheThreeHalves) {
  const std::vector<double> m = asperity_moments(9.0e18, {200.0, 100.0, 100.0});
  ASSERT_EQ(m.size(), 3u);
  EXPECT_NEAR(m[0] / m[1], std::pow(2.0, 1.5), 1e-12);
  EXPECT_DOUBLE_EQ(m[1], m[2]);
  EXPECT_NEAR(m[0] + m[1] + m[2], 9.0e18, 1e-12 * 9.0e18);
}

}  // namespace
}  // namespace velmo
