/*
 * Checks the BSSA14 ground-motion model in two ways: against tabulated medians and sigmas, and
 * against properties that follow from its own coefficient table. Each test builds a Bssa14Input,
 * asks bssa14 for one measure at a time and examines the ln median or sigma of the Prediction. The
 * property tests cover mechanism classes, site-term limits, sigma tapers and period interpolation,
 * where a few tabulated values could miss a wrong branch. The last test ties the coefficients
 * themselves to a shared CSV file.
 */
#include "gmpe/bssa14.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/gmpe/coefficient_csv.h"

namespace velmo::gmpe {
namespace {

// The ratio makes the tolerance relative, 0.1 %, because expected values run from about 5.6e-05 to
// 103. An expected value of zero cannot be used here.
void expect_median(const Prediction& p, double expected, const char* what) {
  EXPECT_NEAR(p.median() / expected, 1.0, 1e-3) << what << ": " << p.median();
}
// Sigma gets 0.5 %, about 0.003 on the smallest tabulated value, 0.5493.
void expect_sigma(const Prediction& p, double expected, const char* what) {
  EXPECT_NEAR(p.sigma / expected, 1.0, 5e-3) << what << ": " << p.sigma;
}

// The published verification values, global region.
struct Verification {
  // Rake comes before Rjb here, but Bssa14Input takes Rjb, Vs30, then rake, so rows cannot be
  // passed on in column order.
  double mw, rake, rjb, vs30;
  double pga, pgv, psa02, psa1, psa3;
  // No sigma is held for 0.2 s or 3 s; those periods have only their medians checked.
  double sigma_pga, sigma_pgv, sigma_1;
};
const Verification kGlobal[] = {
    {3, -90, 0, 200, 0.0122054, 0.219327, 0.0144677, 0.000543518, 5.60736e-05, 0.741, 0.692,
     0.7294},
    {5, -90, 0, 600, 0.146535, 4.79267, 0.241491, 0.0265675, 0.00280284, 0.7022, 0.7051, 0.7109},
    {6, -90, 50, 400, 0.0411265, 2.68088, 0.113574, 0.0279608, 0.00544863, 0.6051, 0.6515, 0.6924},
    {6, 0, 20, 760, 0.0990773, 5.47571, 0.258547, 0.046683, 0.00790159, 0.6051, 0.6515, 0.6924},
    {7, 90, 20, 250, 0.213065, 24.9675, 0.476292, 0.251624, 0.072655, 0.5694, 0.6091, 0.681},
    {7, -90, 0, 200, 0.404076, 60.2431, 0.817227, 0.602565, 0.277622, 0.5493, 0.5852, 0.6744},
    {8, 0, 100, 760, 0.0570218, 6.15376, 0.101727, 0.0399696, 0.0174136, 0.6051, 0.6515, 0.6924},
    {8, 90, 0, 400, 0.613475, 103.213, 1.31061, 0.832204, 0.302418, 0.6051, 0.6515, 0.6924},
};

TEST(Bssa14, VerificationValuesGlobal) {
  for (const Verification& v : kGlobal) {
    const Bssa14Input in{v.mw, v.rjb, v.vs30, v.rake, Bssa14Region::Global};
    SCOPED_TRACE(::testing::Message()
                 << "M " << v.mw << " rake " << v.rake << " Rjb " << v.rjb << " Vs30 " << v.vs30);
    expect_median(bssa14(in, {Imt::Pga}), v.pga, "PGA");
    expect_median(bssa14(in, {Imt::Pgv}), v.pgv, "PGV");
    expect_median(bssa14(in, {Imt::Psa, 0.2}), v.psa02, "PSA 0.2 s");
    expect_median(bssa14(in, {Imt::Psa, 1.0}), v.psa1, "PSA 1 s");
    expect_median(bssa14(in, {Imt::Psa, 3.0}), v.psa3, "PSA 3 s");
    expect_sigma(bssa14(in, {Imt::Pga}), v.sigma_pga, "sigma PGA");
    expect_sigma(bssa14(in, {Imt::Pgv}), v.sigma_pgv, "sigma PGV");
    expect_sigma(bssa14(in, {Imt::Psa, 1.0}), v.sigma_1, "sigma PSA 1 s");
  }
}

TEST(Bssa14, VerificationValuesRegionalUnspecifiedMechanism) {
  struct Regional {
    double mw, rjb, vs30;
    Bssa14Region region;
    double pga, pgv, psa1;
  };
  // Each scenario appears once per region with all else equal, so the two rows differ by the
  // regional term alone.
  const Regional cases[] = {
      {6, 100, 400, Bssa14Region::ChinaTurkey, 0.0251066, 2.09, 0.0208571},
      {6, 100, 400, Bssa14Region::ItalyJapan, 0.0147883, 1.32047, 0.0127478},
      {7, 20, 760, Bssa14Region::ChinaTurkey, 0.152344, 13.422, 0.10298},
      {7, 20, 760, Bssa14Region::ItalyJapan, 0.137097, 12.2417, 0.0932502},
  };
  for (const Regional& r : cases) {
    // An empty rake selects the unspecified mechanism, which is not the same as rake 0
    // (strike-slip).
    const Bssa14Input in{r.mw, r.rjb, r.vs30, std::nullopt, r.region};
    SCOPED_TRACE(::testing::Message()
                 << "M " << r.mw << " Rjb " << r.rjb << " region " << static_cast<int>(r.region));
    expect_median(bssa14(in, {Imt::Pga}), r.pga, "PGA");
    expect_median(bssa14(in, {Imt::Pgv}), r.pgv, "PGV");
    expect_median(bssa14(in, {Imt::Psa, 1.0}), r.psa1, "PSA 1 s");
  }
}

// Rake limits: ±30 and ±150 are strike-slip; just inside them reverse or normal.
TEST(Bssa14, MechanismFromRakeLimits) {
  auto pga = [](double rake) { return bssa14({6.5, 10, 500, rake, {}}, {Imt::Pga}).ln_median; };
  const double ss = pga(0.0);
  // Exact equality is right because rake only picks a mechanism class and never enters the
  // arithmetic.
  for (double rake : {30.0, 150.0, -30.0, -150.0, 180.0, -180.0}) EXPECT_EQ(pga(rake), ss) << rake;
  const double rs = pga(90.0), ns = pga(-90.0);
  // Without these two, the equalities below would also hold for a model that ignored rake.
  EXPECT_NE(rs, ss);
  EXPECT_NE(ns, ss);
  EXPECT_EQ(pga(30.5), rs);
  EXPECT_EQ(pga(149.5), rs);
  EXPECT_EQ(pga(-30.5), ns);
  EXPECT_EQ(pga(-149.5), ns);
}

// The linear site term stops at Vc (1500 m/s for PGA, 1300 m/s for PGV); the nonlinear
// one vanishes from 760 m/s.
TEST(Bssa14, SiteTermLimits) {
  auto ln_y = [](double vs30, Imt imt) {
    return bssa14({6.5, 10, vs30, 0.0, {}}, {imt}).ln_median;
  };
  EXPECT_EQ(ln_y(2000, Imt::Pga), ln_y(1500, Imt::Pga));
  // Below the cap the median still falls as Vs30 rises, so the equality above comes from the cap
  // and not from a flat term.
  EXPECT_LT(ln_y(1500, Imt::Pga), ln_y(1400, Imt::Pga));
  EXPECT_EQ(ln_y(1400, Imt::Pgv), ln_y(1300, Imt::Pgv));
  // Row 1 of the table holds the PGA coefficients.
  const Bssa14Coefficients& pga = bssa14_coefficients()[1];
  // Both velocities lie between 760 and 1500 m/s, so only the linear term differs and its
  // reference velocity cancels, leaving c times ln(1000/760), about 0.274 c.
  EXPECT_NEAR(ln_y(1000, Imt::Pga) - ln_y(760, Imt::Pga), pga.c * std::log(1000.0 / 760.0), 1e-12);
}

// The tapers of φ are linear in ln Rjb between R1 and R2 and in ln Vs30 between V1 and
// V2: at the geometric midpoints φ takes half of ΔφR and half of ΔφV (M ≥ 5.5: φ2, τ2).
TEST(Bssa14, SigmaTapersInLogDistanceAndLogVs30) {
  for (const Bssa14Coefficients& k : bssa14_coefficients()) {
    const Measure m{k.imt, k.period};
    // The square root of a product is the midpoint in logs: limits of 100 and 400 would give 200,
    // not 250.
    const double rjb = std::sqrt(k.R1 * k.R2), vs30 = std::sqrt(k.V1 * k.V2);
    // Distance raises φ and low Vs30 lowers it, hence the opposite signs.
    const double phi = k.phi2 + k.DphiR / 2 - k.DphiV / 2;
    EXPECT_NEAR(bssa14({6.5, rjb, vs30, {}, {}}, m).sigma, std::hypot(phi, k.tau2), 1e-9)
        << k.period;
    // Beyond R2 and at V1 both tapers have run their full course, so the whole of each Δφ applies.
    const double far = k.phi2 + k.DphiR - k.DphiV;
    EXPECT_NEAR(bssa14({6.5, k.R2 + 1, k.V1, {}, {}}, m).sigma, std::hypot(far, k.tau2), 1e-9)
        << k.period;
  }
}

// Between tabulated periods ln Y and sigma are linear in ln T; outside the table
// nothing is extrapolated.
TEST(Bssa14, PeriodsBetweenTableRowsAndOutside) {
  const Bssa14Input in{6.5, 15, 400, 0.0, {}};
  const Prediction lo = bssa14(in, {Imt::Psa, 0.2}), hi = bssa14(in, {Imt::Psa, 0.22});
  const Prediction mid = bssa14(in, {Imt::Psa, 0.21});
  // The log weight is about 0.512 where a weight linear in T would be 0.5, so the tight tolerance
  // tells the two apart.
  const double w = std::log(0.21 / 0.2) / std::log(0.22 / 0.2);
  EXPECT_NEAR(mid.ln_median, lo.ln_median + w * (hi.ln_median - lo.ln_median), 1e-12);
  EXPECT_NEAR(mid.sigma, lo.sigma + w * (hi.sigma - lo.sigma), 1e-12);
  // The upper end of the table, 10 s, is itself accepted; 10.5 s is refused.
  EXPECT_NO_THROW(bssa14(in, {Imt::Psa, 10.0}));
  EXPECT_THROW(bssa14(in, {Imt::Psa, 0.005}), InputError);
  EXPECT_THROW(bssa14(in, {Imt::Psa, 10.5}), InputError);
}

TEST(Bssa14, CoefficientTableIsTheSharedOne) {
  const auto file = test_support::shared_gmpe_file("bssa14.csv");
  // A missing file skips the test instead of failing it, so the comparison runs only where the
  // shared file is present.
  if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is absent";
  test_support::expect_table_equals_csv(bssa14_coefficients(), kBssa14Columns, file);
}

}  // namespace
}  // namespace velmo::gmpe
