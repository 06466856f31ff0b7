#include "report/response_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace velmo {
namespace {

constexpr double kPi = std::numbers::pi;

std::vector<double> sine(double amplitude, double period, double dt, double length) {
  const std::size_t n = static_cast<std::size_t>(std::lround(length / dt)) + 1;
  std::vector<double> a(n);
  for (std::size_t k = 0; k < n; ++k)
    a[k] = amplitude * std::sin(2.0 * kPi * static_cast<double>(k) * dt / period);
  return a;
}

// The oscillator u'' + 2ζωu' + ω²u = −a(t), a linear between samples, integrated
// with classical Runge-Kutta at `fine` steps a sample: the reference for the
// exact recursion. u is kept at every one of the `keep` equal sub-steps.
std::vector<double> runge_kutta(const std::vector<double>& a, double dt, double period,
                                double damping, int fine, int keep) {
  const double w = 2.0 * kPi / period;
  auto accel = [&](double u, double v, double g) { return -g - 2.0 * damping * w * v - w * w * u; };
  std::vector<double> out{0.0};
  double u = 0.0, v = 0.0;
  const double h = dt / fine;
  for (std::size_t i = 1; i < a.size(); ++i) {
    for (int j = 0; j < fine; ++j) {
      auto g = [&](double s) { return a[i - 1] + (a[i] - a[i - 1]) * s / dt; };
      const double s = j * h;
      const double k1u = v, k1v = accel(u, v, g(s));
      const double k2u = v + 0.5 * h * k1v, k2v = accel(u + 0.5 * h * k1u, k2u, g(s + 0.5 * h));
      const double k3u = v + 0.5 * h * k2v, k3v = accel(u + 0.5 * h * k2u, k3u, g(s + 0.5 * h));
      const double k4u = v + h * k3v, k4v = accel(u + h * k3u, k4u, g(s + h));
      u += h / 6.0 * (k1u + 2.0 * k2u + 2.0 * k3u + k4u);
      v += h / 6.0 * (k1v + 2.0 * k2v + 2.0 * k3v + k4v);
      if ((j + 1) % (fine / keep) == 0) out.push_back(u);
    }
  }
  return out;
}

struct StepCase {
  double period, damping;
};

// The recursion is exact for a piecewise-linear record: step by step it agrees
// with a fine Runge-Kutta solution to rounding, undamped, damped, and for
// periods far shorter or longer than the sampling interval.
TEST(ResponseSpectrum, RecursionMatchesFineIntegration) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> dist(-100.0, 100.0);
  std::vector<double> a(300);
  for (double& x : a) x = dist(gen);
  a.front() = 0.0;
  const double dt = 0.01;
  const StepCase cases[] = {{0.5, 0.05}, {0.05, 0.0},  {0.02, 0.05},
                            {2.0, 0.2},  {10.0, 0.05}, {0.3, 0.9}};
  for (const StepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "T=" << c.period << " zeta=" << c.damping);
    const std::vector<double> ref = runge_kutta(a, dt, c.period, c.damping, 2000, 1);
    const OscillatorStep k = oscillator_step(c.period, c.damping, dt);
    double u = 0.0, v = 0.0, scale = 0.0;
    for (double x : ref) scale = std::max(scale, std::fabs(x));
    for (std::size_t i = 1; i < a.size(); ++i) {
      const double u1 = k.a11 * u + k.a12 * v + k.b11 * a[i - 1] + k.b12 * a[i];
      v = k.a21 * u + k.a22 * v + k.b21 * a[i - 1] + k.b22 * a[i];
      u = u1;
      ASSERT_NEAR(u, ref[i], 1e-8 * scale) << "sample " << i;
    }
  }
}

// Periods under ten sampling intervals are stepped in sub-steps; the peak is
// then the largest |u| over those instants, which the fine solution confirms.
TEST(ResponseSpectrum, ShortPeriodPeakIncludesSubSteps) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> dist(-50.0, 50.0);
  std::vector<double> a(200);
  for (double& x : a) x = dist(gen);
  const double dt = 0.01;
  for (const StepCase& c : {StepCase{0.02, 0.05}, StepCase{0.05, 0.02}, StepCase{0.1, 0.05}}) {
    SCOPED_TRACE(testing::Message() << "T=" << c.period);
    const int sub = static_cast<int>(std::ceil(10.0 * dt / c.period - 1e-9));
    const std::vector<double> ref = runge_kutta(a, dt, c.period, c.damping, 2000, sub);
    double peak = 0.0;
    for (double x : ref) peak = std::max(peak, std::fabs(x));
    EXPECT_NEAR(peak_relative_displacement(a, dt, c.period, c.damping), peak, 1e-8 * peak);
  }
}

struct ResonanceCase {
  double amplitude, period, damping, dt, length;
};

// A sine at the oscillator's own period: once steady, |u| = A/(2ζω²), so the
// spectrum peaks there with PSA = A/(2ζ); shorter and longer periods respond less.
TEST(ResponseSpectrum, SineGivesSteadyStateAmplificationAtItsPeriod) {
  const ResonanceCase cases[] = {{100.0, 1.0, 0.05, 0.01, 120.0},
                                 {50.0, 0.5, 0.02, 0.01, 150.0},
                                 {80.0, 2.0, 0.05, 0.01, 200.0},
                                 {100.0, 0.2, 0.10, 0.005, 40.0},
                                 {20.0, 5.0, 0.05, 0.02, 500.0}};
  for (const ResonanceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "T=" << c.period << " zeta=" << c.damping);
    const std::vector<double> a = sine(c.amplitude, c.period, c.dt, c.length);
    const double psa = pseudo_acceleration(a, c.dt, c.period, c.damping);
    const double expected = c.amplitude / (2.0 * c.damping);
    EXPECT_NEAR(psa, expected, 5e-3 * expected);
    EXPECT_LT(pseudo_acceleration(a, c.dt, c.period * 0.9, c.damping), psa);
    EXPECT_LT(pseudo_acceleration(a, c.dt, c.period * 1.1, c.damping), psa);
  }
}

// A stiff oscillator follows the ground: PSA tends to PGA, by the steady-state
// amplification 1/(1 − (T/Tf)²) for a sine of period Tf. The sine grows in over
// its first 5 s so that no start-up transient adds to the peak.
TEST(ResponseSpectrum, ShortPeriodTendsToPeakGroundAcceleration) {
  std::vector<double> a = sine(100.0, 1.0, 0.01, 30.0);
  for (std::size_t k = 0; k < 500; ++k) a[k] *= 0.5 - 0.5 * std::cos(kPi * k / 500.0);
  for (double period : {0.02, 0.05, 0.1}) {
    const double r = period / 1.0;
    const double expected = 100.0 / (1.0 - r * r);
    EXPECT_NEAR(pseudo_acceleration(a, 0.01, period, 0.05), expected, 1e-3 * expected)
        << "T=" << period;
  }
}

TEST(ResponseSpectrum, SpectrumFillsEveryPeriod) {
  const std::vector<double> a = sine(100.0, 1.0, 0.01, 60.0);
  const std::vector<double> periods = {0.1, 1.0, 3.0};
  std::vector<double> psa(periods.size(), -1.0);
  response_spectrum(a, 0.01, periods, 0.05, psa);
  for (std::size_t i = 0; i < periods.size(); ++i)
    EXPECT_EQ(psa[i], pseudo_acceleration(a, 0.01, periods[i], 0.05));
}

}  // namespace
}  // namespace velmo
