#include "tool/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace velmo {
namespace {

constexpr double kPi = std::numbers::pi;

std::vector<double> sine(double amplitude, double period, double dt, std::size_t n) {
  std::vector<double> a(n);
  for (std::size_t k = 0; k < n; ++k)
    a[k] = amplitude * std::sin(2.0 * kPi * static_cast<double>(k) * dt / period);
  return a;
}

struct SineCase {
  double amplitude, period, dt, cycles;
};

// a = A·sin(2πt/T) over whole cycles: PGA = A (T/4 is a whole number of
// samples, so the peak falls on one), and after the baseline correction the
// velocity is −(AT/2π)·cos and the displacement −(AT²/4π²)·sin, each integral
// scaled by the trapezoidal rule's factor for a sinusoid, q = (ωdt/2)/tan(ωdt/2)
// (0.998 at 40 samples a cycle). The cubic fitted
// over the record also takes up a little of the sine itself, most at the two
// ends, by about 10·T/(πL) of the displacement for a record of length L; the
// records here are long enough for that to stay well under the tolerances.
TEST(Motion, SinePeaksMatchClosedForms) {
  const SineCase cases[] = {{100.0, 1.0, 0.01, 2000},
                            {250.0, 0.4, 0.01, 3000},
                            {50.0, 2.0, 0.01, 2000},
                            {10.0, 4.0, 0.02, 2000},
                            {300.0, 0.2, 0.005, 5000}};
  for (const SineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "A=" << c.amplitude << " T=" << c.period);
    const std::size_t n = static_cast<std::size_t>(std::lround(c.cycles * c.period / c.dt)) + 1;
    const std::vector<double> a = sine(c.amplitude, c.period, c.dt, n);
    std::vector<double> v, d;
    integrate_motion(a, c.dt, v, d);
    ASSERT_EQ(v.size(), n);
    ASSERT_EQ(d.size(), n);
    const Peak pga = peak_of(a, c.dt);
    EXPECT_NEAR(pga.value, c.amplitude, 1e-12 * c.amplitude);
    EXPECT_NEAR(pga.time, c.period / 4.0, 1e-9);
    const double half = kPi * c.dt / c.period;  // ωdt/2
    const double q = half / std::tan(half);
    const double pgv = c.amplitude * c.period / (2.0 * kPi) * q;
    const double pgd = c.amplitude * c.period * c.period / (4.0 * kPi * kPi) * q * q;
    EXPECT_NEAR(peak_of(v, c.dt).value, pgv, 1e-5 * pgv);
    const double leak = 10.0 / (kPi * c.cycles);  // 10·T/(πL)
    EXPECT_NEAR(peak_of(d, c.dt).value, pgd, 2.0 * leak * pgd);
  }
}

// An offset and a drift in the acceleration (the usual baseline errors) leave
// velocity and displacement as they were: uncorrected they would add about
// 6000 cm to a displacement of a few cm; what is left is rounding.
TEST(Motion, LinearBaselineOfAccelerationIsRemoved) {
  const double dt = 0.01;
  const std::size_t n = 6001;
  std::vector<double> a(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double t = static_cast<double>(k) * dt;
    a[k] = 80.0 * std::exp(-std::pow((t - 20.0) / 5.0, 2)) * std::sin(2.0 * kPi * 1.3 * t);
  }
  std::vector<double> v0, d0;
  integrate_motion(a, dt, v0, d0);
  for (std::size_t k = 0; k < n; ++k) a[k] += 3.5 - 0.02 * static_cast<double>(k) * dt;
  std::vector<double> v1, d1;
  integrate_motion(a, dt, v1, d1);
  const double pgv = peak_of(v0, dt).value;
  const double pgd = peak_of(d0, dt).value;
  ASSERT_GT(pgv, 1.0);
  for (std::size_t k = 0; k < n; ++k) {
    ASSERT_NEAR(v1[k], v0[k], 1e-6 * pgv) << "k=" << k;
    ASSERT_NEAR(d1[k], d0[k], 1e-6 * pgd) << "k=" << k;
  }
}

TEST(Motion, PeakIsLargestAbsoluteValueAtItsFirstSample) {
  const std::vector<double> x = {1.0, -3.0, 2.0, 3.0, -1.0};
  const Peak p = peak_of(x, 0.5);
  EXPECT_EQ(p.value, 3.0);
  EXPECT_EQ(p.time, 0.5);
}

struct ConstantCase {
  double value, dt;
  std::size_t n;
};

// a = c over L = (n − 1)·dt: Ia = π/(2g)·c²·L (c in m/s²), the Husid curve grows
// linearly, so t5 = 0.05·L, t95 = 0.95·L and D5-95 = 0.9·L.
TEST(Motion, ConstantRecordAriasAndDuration) {
  const ConstantCase cases[] = {
      {100.0, 0.01, 1234}, {-981.0, 0.01, 32768}, {2.5, 0.005, 777}, {40.0, 0.02, 2}};
  for (const ConstantCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "c=" << c.value << " n=" << c.n);
    const std::vector<double> a(c.n, c.value);
    const double length = static_cast<double>(c.n - 1) * c.dt;
    const double ia = kPi / (2.0 * 9.80665) * (c.value / 100.0) * (c.value / 100.0) * length;
    EXPECT_NEAR(arias_intensity(a, c.dt), ia, 1e-12 * ia);
    const std::vector<double> h = husid_curve(a, c.dt);
    const SignificantDuration d = significant_duration(h, c.dt);
    EXPECT_NEAR(d.t5, 0.05 * length, 1e-9 * length);
    EXPECT_NEAR(d.t95, 0.95 * length, 1e-9 * length);
    EXPECT_NEAR(d.duration(), 0.9 * length, 1e-9 * length);
  }
}

// The energy of two equal bursts: 5 % falls inside the first, 95 % inside the second.
TEST(Motion, DurationSpansSeparateBursts) {
  const double dt = 0.01;
  std::vector<double> a(3001, 0.0);
  for (std::size_t k = 500; k <= 600; ++k) a[k] = 10.0;    // 5 s to 6 s
  for (std::size_t k = 2400; k <= 2500; ++k) a[k] = 10.0;  // 24 s to 25 s
  const SignificantDuration d = significant_duration(husid_curve(a, dt), dt);
  EXPECT_GT(d.t5, 5.0);
  EXPECT_LT(d.t5, 5.2);
  EXPECT_GT(d.t95, 24.8);
  EXPECT_LT(d.t95, 25.0);
}

TEST(Motion, AllZeroRecordHasNoDuration) {
  const std::vector<double> a(500, 0.0);
  EXPECT_EQ(arias_intensity(a, 0.01), 0.0);
  const std::vector<double> h = husid_curve(a, 0.01);
  EXPECT_TRUE(h.empty());
  const SignificantDuration d = significant_duration(h, 0.01);
  EXPECT_TRUE(std::isnan(d.t5));
  EXPECT_TRUE(std::isnan(d.duration()));
  std::vector<double> v, disp;
  integrate_motion(a, 0.01, v, disp);
  EXPECT_EQ(peak_of(v, 0.01).value, 0.0);
  EXPECT_EQ(peak_of(disp, 0.01).value, 0.0);
}

}  // namespace
}  // namespace velmo
