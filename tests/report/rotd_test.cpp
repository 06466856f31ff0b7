#include "report/rotd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "report/response_spectrum.h"
#include "report/site_analysis.h"

namespace velmo {
namespace {

constexpr double kPi = std::numbers::pi;

std::vector<double> sine(double amplitude, double period, double dt, std::size_t n,
                         double phase = 0.0) {
  std::vector<double> a(n);
  for (std::size_t k = 0; k < n; ++k)
    a[k] = amplitude * std::sin(2.0 * kPi * static_cast<double>(k) * dt / period + phase);
  return a;
}

// The median over 0–179° of |cos θ|, taken as rotd_of takes it.
double median_abs_cos() {
  std::vector<double> c;
  for (int t = 0; t < 180; ++t) c.push_back(std::fabs(std::cos(t * kPi / 180.0)));
  std::sort(c.begin(), c.end());
  return 0.5 * (c[89] + c[90]);
}

// The peak at every angle against the direct maximum over every sample, for
// point clouds the hull pruning must not get wrong: random, on one line, one
// component zero, elliptical motion, all zero, different lengths.
TEST(RotD, RotatedPeaksMatchDirectMaximum) {
  std::mt19937 gen(7);
  std::normal_distribution<double> g(0.0, 1.0);
  struct Case {
    const char* name;
    std::vector<double> x, y;
  };
  std::vector<double> rx(3000), ry(3000), line(3000), line2(3000);
  for (std::size_t k = 0; k < rx.size(); ++k) {
    rx[k] = g(gen);
    ry[k] = 0.3 * rx[k] + g(gen);
    line[k] = g(gen);
    line2[k] = -2.5 * line[k];
  }
  const std::vector<Case> cases = {
      {"random, correlated", rx, ry},
      {"on one line", line, line2},
      {"second component zero", rx, std::vector<double>(3000, 0.0)},
      {"ellipse", sine(3.0, 1.0, 0.01, 2000), sine(1.0, 1.0, 0.01, 2000, 0.5)},
      {"all zero", std::vector<double>(50, 0.0), std::vector<double>(50, 0.0)},
      {"second shorter", rx, std::vector<double>(ry.begin(), ry.begin() + 100)},
      {"one sample", {2.0}, {-1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto peaks = rotated_peaks(c.x, c.y);
    for (int t = 0; t < kRotationAngles; ++t) {
      const double cs = t == 90 ? 0.0 : std::cos(t * kPi / 180.0), sn = std::sin(t * kPi / 180.0);
      double direct = 0.0;
      for (std::size_t k = 0; k < c.x.size(); ++k) {
        const double y = k < c.y.size() ? c.y[k] : 0.0;
        direct = std::max(direct, std::fabs(c.x[k] * cs + y * sn));
      }
      ASSERT_NEAR(peaks[t], direct, 1e-12 * std::max(1.0, direct)) << "angle " << t;
    }
  }
}

// Closed forms for a single-frequency input: two equal components in phase
// give RotD100 = √2 × one component's PSA (at 45°), RotD50 = median|cos θ + sin θ|
// times it; one component with the other zero gives RotD100 = its PSA and RotD50
// = median|cos θ| times it; the geometric mean of equal components is their PSA.
TEST(RotD, PairSpectrumClosedForms) {
  const double dt = 0.01;
  const std::vector<double> a = sine(100.0, 0.5, dt, 3000);
  const std::vector<double> zero(a.size(), 0.0);
  const std::vector<double> periods = {0.05, 0.5, 2.0};
  std::vector<double> c45;
  for (int t = 0; t < 180; ++t)
    c45.push_back(std::fabs(std::cos(t * kPi / 180.0) + std::sin(t * kPi / 180.0)));
  std::sort(c45.begin(), c45.end());
  const double median45 = 0.5 * (c45[89] + c45[90]);
  const PairSpectrum equal = pair_spectrum(a, a, dt, periods, 0.05);
  const PairSpectrum single = pair_spectrum(a, zero, dt, periods, 0.05);
  for (std::size_t i = 0; i < periods.size(); ++i) {
    SCOPED_TRACE(periods[i]);
    const double psa = pseudo_acceleration(a, dt, periods[i], 0.05);
    EXPECT_NEAR(equal.rotd100[i], std::sqrt(2.0) * psa, 1e-12 * psa);
    EXPECT_NEAR(equal.rotd50[i], median45 * psa, 1e-12 * psa);
    EXPECT_NEAR(equal.geomean[i], psa, 1e-12 * psa);
    EXPECT_NEAR(single.rotd100[i], psa, 1e-12 * psa);
    EXPECT_NEAR(single.rotd50[i], median_abs_cos() * psa, 1e-12 * psa);
    EXPECT_EQ(single.geomean[i], 0.0);
  }
  // A component turned by 90° (y = x rotated): circular motion has the same peak
  // at every angle, so RotD50 = RotD100 = the amplitude's PSA.
  const std::vector<double> b = sine(100.0, 0.5, dt, 3000, kPi / 2.0);
  const PairSpectrum circle = pair_spectrum(a, b, dt, {periods.data() + 1, 1}, 0.05);
  EXPECT_NEAR(circle.rotd50[0] / circle.rotd100[0], 1.0, 2e-3);
}

// The pair measures of the report and of other tools: RotD50 of PGA and PGV
// for one component with the other zero is the median of |cos θ| times the peak.
TEST(RotD, PairMeasuresOfOneComponent) {
  const double dt = 0.01;
  const std::vector<double> a = sine(100.0, 1.0, dt, 4000);
  const std::vector<double> zero(a.size(), 0.0);
  const std::vector<double> periods = {1.0};
  const GroundMotionMeasures one = ground_motion_measures(a, dt, periods);
  const GroundMotionMeasures pair = pair_measures(a, zero, dt, periods);
  EXPECT_NEAR(pair.pga, median_abs_cos() * one.pga, 1e-12 * one.pga);
  EXPECT_NEAR(pair.pgv, median_abs_cos() * one.pgv, 1e-12 * one.pgv);
  EXPECT_NEAR(pair.psa[0], median_abs_cos() * one.psa[0], 1e-12 * one.psa[0]);
  EXPECT_NEAR(one.pga, 100.0, 1e-9);
}

}  // namespace
}  // namespace velmo
