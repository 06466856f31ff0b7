/*
 * Checks the medians and sigmas of zhao2006 against fixed numbers, the choice of site class from
 * Vs30, the rake limits of the reverse term and the measures the model refuses. The tests call the
 * model directly and share no state; only the last one reads a file. Medians are compared as
 * ratios, and terms that must be absent or equal by exact equality of the log median.
 */
#include "gmpe/zhao2006.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/gmpe/coefficient_csv.h"

namespace velmo::gmpe {
namespace {

// The published verification values, hard rock (Vs30 1200 m/s), in g; the depth of
// 150 km is taken as 125 km.
struct Verification {
  // The rows below are filled by position, with depth before distance; the model input takes them
  // the other way round.
  double mw, rake, depth, rrup;
  double pga, psa01, psa03, psa1, psa3;
};
const Verification kHardRock[] = {
    {5, 0, 5, 5, 0.05254, 0.16728, 0.11828, 0.022978, 0.0026983},
    {6, 90, 20, 20, 0.052791, 0.16781, 0.13375, 0.037422, 0.0077852},
    {6, 0, 100, 120, 0.0138, 0.038677, 0.03823, 0.0096556, 0.0014646},
    {7, -90, 5, 20, 0.088829, 0.25945, 0.24346, 0.10585, 0.0263},
    {7, 90, 20, 60, 0.042348, 0.12533, 0.11891, 0.048301, 0.013116},
    {8, 0, 150, 200, 0.060495, 0.1375, 0.20373, 0.088183, 0.016333},
    {8, 90, 5, 5, 0.31636, 0.74826, 1.056, 0.59623, 0.18511},
};

TEST(Zhao2006, VerificationValuesHardRock) {
  const Measure measures[] = {
      {Imt::Pga, 0}, {Imt::Psa, 0.1}, {Imt::Psa, 0.3}, {Imt::Psa, 1.0}, {Imt::Psa, 3.0}};
  // One sigma for each measure serves all the cases, so sigma may not vary with magnitude,
  // distance or depth.
  const double sigmas[] = {0.67565095, 0.77333367, 0.73373306, 0.73884571, 0.72270769};
  for (const Verification& v : kHardRock) {
    const Zhao2006Input in{v.mw, v.rrup, v.depth, 1200.0, v.rake};
    const double medians[] = {v.pga, v.psa01, v.psa03, v.psa1, v.psa3};
    // measures, medians and sigmas are matched by index and must keep the same order.
    for (int i = 0; i < 5; ++i) {
      const Prediction p = zhao2006(in, measures[i]);
      EXPECT_NEAR(p.median() / medians[i], 1.0, 1e-3)
          << "M " << v.mw << " h " << v.depth << " Rrup " << v.rrup << " measure " << i;
      EXPECT_NEAR(p.sigma / sigmas[i], 1.0, 5e-3) << "measure " << i;
    }
  }
}

// The site class switch (values computed from the equations, Mw 7, rake 90, h 20 km,
// Rrup 20 km), with the class limits on both sides.
TEST(Zhao2006, SiteClassesFromVs30) {
  struct Site {
    double vs30, pga, psa1;
  };
  // One Vs30 from each site class, from hard rock down to class IV.
  const Site sites[] = {{1200, 0.12253, 0.13745},
                        {700, 0.27773, 0.18542},
                        {400, 0.3506, 0.27006},
                        {250, 0.35448, 0.3478},
                        {150, 0.37829, 0.53949}};
  for (const Site& s : sites) {
    const Zhao2006Input in{7, 20, 20, s.vs30, 90.0};
    EXPECT_NEAR(zhao2006(in, {Imt::Pga}).median() / s.pga, 1.0, 1e-3) << s.vs30;
    EXPECT_NEAR(zhao2006(in, {Imt::Psa, 1.0}).median() / s.psa1, 1.0, 1e-3) << s.vs30;
  }
  using C = Zhao2006SiteClass;
  const std::pair<double, C> limits[] = {{1100.5, C::HardRock}, {1100, C::I},   {600.5, C::I},
                                         {600, C::II},          {300.5, C::II}, {300, C::III},
                                         {200.5, C::III},       {200, C::IV}};
  for (const auto& [vs30, cls] : limits) EXPECT_EQ(zhao2006_site_class(vs30), cls) << vs30;
}

// The reverse term acts only for 45 < rake < 135; normal faulting has no term.
TEST(Zhao2006, ReverseTermRakeLimits) {
  // Returns the log median, where an added term shows up as a plain difference. An absent rake is
  // the reference for having no term.
  auto pga = [](std::optional<double> rake) {
    return zhao2006({6.5, 30, 10, 500, rake}, {Imt::Pga}).ln_median;
  };
  const double none = pga(std::nullopt);
  for (double rake : {0.0, 45.0, 135.0, -90.0, 180.0}) EXPECT_EQ(pga(rake), none) << rake;
  // Row 0 of the table has to be the PGA row for this to hold. The subtraction rounds, hence the
  // small tolerance.
  EXPECT_NEAR(pga(90.0) - none, zhao2006_coefficients()[0].FR, 1e-12);
  // Just past the limit the full term applies; it is a step, not a ramp.
  EXPECT_EQ(pga(45.5), pga(90.0));
}

// The longest period, 5 s, is itself accepted, while 0.04 s and 6 s lie beyond the ends of the
// table and are refused rather than extrapolated.
TEST(Zhao2006, RefusesPgvAndPeriodsOutsideTheTable) {
  const Zhao2006Input in{6.5, 30, 10, 500, 0.0};
  EXPECT_THROW(zhao2006(in, {Imt::Pgv}), InputError);
  EXPECT_THROW(zhao2006(in, {Imt::Psa, 0.04}), InputError);
  EXPECT_THROW(zhao2006(in, {Imt::Psa, 6.0}), InputError);
  EXPECT_NO_THROW(zhao2006(in, {Imt::Psa, 5.0}));
}

// Without the file the test is skipped; otherwise the numbers must match exactly, in the same row
// order.
TEST(Zhao2006, CoefficientTableIsTheSharedOne) {
  const auto file = test_support::shared_gmpe_file("zhao2006_crustal.csv");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is absent";
  test_support::expect_table_equals_csv(zhao2006_coefficients(), kZhao2006Columns, file);
}

}  // namespace
}  // namespace velmo::gmpe
