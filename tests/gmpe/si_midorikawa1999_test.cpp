/*
 * Checks the PGA and PGV predictions of si_midorikawa1999 against fixed numbers, then its sigma,
 * its magnitude cap, the inputs it refuses and its coefficient table. The tests call the model
 * directly with a braced input and a measure, and share no state. The table test needs a file
 * outside the source tree and is skipped without it.
 */
#include "gmpe/si_midorikawa1999.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/gmpe/coefficient_csv.h"

namespace velmo::gmpe {
namespace {

// The published verification values: PGV in cm/s, PGA in g.
TEST(SiMidorikawa1999, VerificationValues) {
  struct Verification {
    Imt imt;
    double mw, depth, rrup, vs30, median;
  };
  const Verification cases[] = {
      {Imt::Pgv, 5, 0, 0, 400, 64.8725667103},    {Imt::Pgv, 6, 10, 20, 400, 9.53420016956},
      {Imt::Pgv, 7, 10, 25, 400, 23.8563655444},  {Imt::Pgv, 8, 0, 10, 400, 79.3296459526},
      {Imt::Pgv, 8, 50, 100, 400, 24.0995616388}, {Imt::Pga, 6, 10, 1, 600, 0.70075478},
      {Imt::Pga, 7, 20, 60.8, 600, 0.13455938},   {Imt::Pga, 5, 10, 300, 600, 0.00060513},
      {Imt::Pga, 6, 20, 30.9, 800, 0.08990172},   {Imt::Pga, 7, 20, 300, 800, 0.00508127},
  };
  for (const Verification& v : cases) {
    // The model takes distance before depth, while the table above lists depth first, so the
    // members are named here one by one.
    const Prediction p = si_midorikawa1999({v.mw, v.rrup, v.depth, v.vs30}, {v.imt});
    EXPECT_NEAR(p.median() / v.median, 1.0, 1e-3)
        << imt_name(v.imt) << " M " << v.mw << " D " << v.depth << " X " << v.rrup;
  }
}

// Sigma by distance, PGA and PGV alike; Mw capped at 8.3.
TEST(SiMidorikawa1999, SigmaByDistanceAndMagnitudeCap) {
  // Sigma is flat up to 20 km and from 30 km on, at 0.23 and 0.20 times ln 10. Between them it
  // falls with the logarithm of distance: at 25 km it is 0.2135 times ln 10, whereas a straight
  // line would give 0.215, which is 0.7 % off and outside the tolerance.
  const std::pair<double, double> sigmas[] = {{5, 0.529594571389},
                                              {20, 0.529594571389},
                                              {25, 0.491578450797},
                                              {30, 0.460517018599},
                                              {150, 0.460517018599}};
  for (const auto& [x, sigma] : sigmas)
    for (Imt imt : {Imt::Pga, Imt::Pgv})
      EXPECT_NEAR(si_midorikawa1999({6, x, 10, 600}, {imt}).sigma / sigma, 1.0, 5e-3) << x;
  // Both magnitudes must enter the equation as 8.3, so the results are compared for exact
  // equality.
  EXPECT_EQ(si_midorikawa1999({8.3, 40, 10, 600}, {Imt::Pgv}).ln_median,
            si_midorikawa1999({8.9, 40, 10, 600}, {Imt::Pgv}).ln_median);
}

TEST(SiMidorikawa1999, RefusesOtherVs30AndPsa) {
  for (double vs30 : {300.0, 500.0, 760.0, 801.0}) {
    try {
      si_midorikawa1999({6, 20, 10, vs30}, {Imt::Pga});
      // Reached only when the call did not throw. The catch then also checks which input the error
      // names, which EXPECT_THROW alone would not do.
      ADD_FAILURE() << vs30 << " accepted";
    } catch (const InputError& e) {
      EXPECT_EQ(e.input, "vs30");
    }
  }
  // Vs30 is an accepted value here, so the refusal has to come from the measure.
  EXPECT_THROW(si_midorikawa1999({6, 20, 10, 600}, {Imt::Psa, 1.0}), InputError);
}

TEST(SiMidorikawa1999, CoefficientTableIsTheSharedOne) {
  const auto file = test_support::shared_gmpe_file("si_midorikawa1999.csv");
  // The skip must come before the comparison: the reader returns no rows for a file it cannot
  // open, and the row count would then fail.
  if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is absent";
  test_support::expect_table_equals_csv(si_midorikawa1999_coefficients(), kSiMidorikawa1999Columns,
                                        file);
}

}  // namespace
}  // namespace velmo::gmpe
