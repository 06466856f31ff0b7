#include "report/fourier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace velmo {
namespace {

constexpr double kPi = std::numbers::pi;

// The amplitudes against the defining sum |Σ x_j·exp(−2πi·jk/nfft)|·dt, for
// power-of-two lengths and one that is padded (100 → 128).
TEST(Fourier, AmplitudeMatchesDirectSum) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  const double dt = 0.02;
  for (std::size_t n : {1u, 2u, 8u, 64u, 100u}) {
    std::size_t nfft = 1;
    while (nfft < n) nfft <<= 1;
    std::vector<double> x(n);
    for (double& v : x) v = dist(gen);
    const AmplitudeSpectrum s = fourier_amplitude(x, dt);
    ASSERT_EQ(s.amplitude.size(), nfft / 2 + 1) << "n=" << n;
    for (std::size_t k = 0; k <= nfft / 2; ++k) {
      double sr = 0.0, si = 0.0;
      for (std::size_t j = 0; j < n; ++j) {
        const double p = -2.0 * kPi * static_cast<double>(j * k % nfft) / static_cast<double>(nfft);
        sr += x[j] * std::cos(p);
        si += x[j] * std::sin(p);
      }
      EXPECT_NEAR(s.amplitude[k], std::hypot(sr, si) * dt, 1e-13) << "n=" << n << " k=" << k;
    }
  }
}

// A sine of amplitude A with m whole cycles in n samples puts A·n·dt/2 at
// frequency m/(n·dt) and nothing elsewhere.
TEST(Fourier, SineAmplitudeAtItsFrequency) {
  const double dt = 0.01, amplitude = 50.0;
  const std::size_t n = 4096, m = 64;
  std::vector<double> x(n);
  for (std::size_t j = 0; j < n; ++j)
    x[j] = amplitude * std::sin(2.0 * kPi * static_cast<double>(m * j) / static_cast<double>(n));
  const AmplitudeSpectrum s = fourier_amplitude(x, dt);
  ASSERT_EQ(s.amplitude.size(), n / 2 + 1);
  EXPECT_DOUBLE_EQ(s.df, 1.0 / (static_cast<double>(n) * dt));
  for (std::size_t k = 0; k < s.amplitude.size(); ++k) {
    const double expected = k == m ? amplitude * static_cast<double>(n) * dt / 2.0 : 0.0;
    ASSERT_NEAR(s.amplitude[k], expected, 1e-9) << "k=" << k;
  }
}

// A record that is not a power of two long is padded with zeros: a unit pulse
// has the flat amplitude dt on the grid of the padded length.
TEST(Fourier, ShortRecordIsZeroPadded) {
  std::vector<double> x(1000, 0.0);
  x[10] = 1.0;
  const AmplitudeSpectrum s = fourier_amplitude(x, 0.02);
  ASSERT_EQ(s.amplitude.size(), 513u);
  EXPECT_DOUBLE_EQ(s.df, 1.0 / (1024 * 0.02));
  for (double a : s.amplitude) ASSERT_NEAR(a, 0.02, 1e-15);
}

}  // namespace
}  // namespace velmo
