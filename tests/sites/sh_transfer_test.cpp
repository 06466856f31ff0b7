#include "sites/sh_transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "core/grid.h"
#include "sites/profile_amplification.h"
#include "sites/quarter_wavelength.h"

namespace velmo {
namespace {

using Complex = std::complex<double>;

// The closed form of one damped layer (thickness h, vs1, rho1, damping xi) over an
// elastic half-space (vs2, rho2): |1 / (cos k*h + i a* sin k*h)|, k* = w / V*,
// a* = rho1 V1* / (rho2 V2).
double one_layer(double f, double h, double vs1, double rho1, double xi, double vs2, double rho2) {
  const Complex v1 = vs1 * std::sqrt(Complex(1.0, 2.0 * xi));
  const Complex k = 2.0 * std::numbers::pi * f / v1;
  const Complex a = rho1 * v1 / (rho2 * vs2);
  return 1.0 / std::abs(std::cos(k * h) + Complex(0.0, 1.0) * a * std::sin(k * h));
}

SiteProfile layer_over_half_space(double h, double vs1, double rho1, double xi, double vs2,
                                  double rho2) {
  return {{{h, vs1, rho1, xi}}, {0.0, vs2, rho2, 0.0}};
}

TEST(ShTransfer, OneLayerMatchesTheClosedFormOnTheGrid) {
  const SiteProfile p = layer_over_half_space(20.0, 200.0, 1.8, 0.05, 800.0, 2.2);
  const std::vector<double> f = grid_frequencies();
  const std::vector<double> a = sh_amplification(p, f);
  ASSERT_EQ(a.size(), static_cast<std::size_t>(kNhalf));
  EXPECT_EQ(a[0], 1.0);
  for (std::size_t k = 1; k < f.size(); k += 7)
    ASSERT_NEAR(a[k], one_layer(f[k], 20.0, 200.0, 1.8, 0.05, 800.0, 2.2), 1e-9 * a[k]) << f[k];
}

// The peaks of a layer H thick with velocity Vs are at (2n+1) Vs / (4H); without damping
// each peak is the impedance ratio; with damping xi the n-th peak is close to
// 1 / (1/ratio + (2n+1) pi xi / 2).
TEST(ShTransfer, ResonancesAndPeaksOfOneLayer) {
  const double h = 25.0, vs = 250.0, rho1 = 1.8, vs2 = 1000.0, rho2 = 2.2;
  const double ratio = rho2 * vs2 / (rho1 * vs);
  for (const double xi : {0.0, 0.02}) {
    const SiteProfile p = layer_over_half_space(h, vs, rho1, xi, vs2, rho2);
    for (int n = 0; n < 3; ++n) {
      const double f0 = (2 * n + 1) * vs / (4 * h);
      std::vector<double> f;
      for (int i = -400; i <= 400; ++i) f.push_back(f0 * (1.0 + i * 1e-4));
      const std::vector<double> a = sh_amplification(p, f);
      const auto peak = std::max_element(a.begin(), a.end()) - a.begin();
      // Damping moves the peaks a little below (2n+1) Vs / (4H).
      EXPECT_NEAR(f[peak], f0, f0 * (xi == 0.0 ? 2e-4 : 1e-2)) << "n = " << n << ", damping " << xi;
      if (xi == 0.0) {
        EXPECT_NEAR(a[peak], ratio, ratio * 1e-6);
      } else {
        const double expected = 1.0 / (1.0 / ratio + (2 * n + 1) * std::numbers::pi * xi / 2.0);
        EXPECT_NEAR(a[peak], expected, expected * 0.01) << "n = " << n;
        EXPECT_LT(a[peak], ratio);
      }
    }
  }
}

TEST(ShTransfer, NoContrastGivesOneEverywhere) {
  // Layers of the half-space's own velocity and density, undamped: no reflection.
  const SiteProfile p{{{5.0, 600.0, 2.0, 0.0}, {12.5, 600.0, 2.0, 0.0}}, {0.0, 600.0, 2.0, 0.0}};
  for (const std::string method : {"sh", "quarter-wavelength"}) {
    const std::vector<double> a = profile_amplification(p, method);
    for (double v : a) ASSERT_NEAR(v, 1.0, 1e-12) << method;
  }
}

TEST(ShTransfer, ThickDampedLayersGiveSmallFactorsNotNan) {
  const SiteProfile p{{{20000.0, 150.0, 1.8, 0.4}, {30000.0, 200.0, 1.9, 0.4}}, {0.0, 3000.0, 2.7, 0.0}};
  const std::vector<double> a = sh_amplification(p, std::vector<double>{0.5, 10.0, 50.0});
  for (double v : a) {
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(v, 0.0);
  }
  EXPECT_LT(a[2], 1e-100);
}

TEST(ShTransfer, LayerSplitInTwoIsTheSameLayer) {
  const SiteProfile one = layer_over_half_space(30.0, 300.0, 1.9, 0.03, 900.0, 2.3);
  const SiteProfile two{{{12.0, 300.0, 1.9, 0.03}, {18.0, 300.0, 1.9, 0.03}}, one.half_space};
  const std::vector<double> f = {0.1, 1.0, 2.5, 7.5, 13.0, 40.0};
  const std::vector<double> a = sh_amplification(one, f), b = sh_amplification(two, f);
  for (std::size_t i = 0; i < f.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-9 * a[i]);
}

TEST(QuarterWavelength, OneLayerAtAndBelowItsQuarterWavelengthFrequency) {
  // At f = Vs/(4H) the quarter wavelength spans the layer exactly: the factor is the
  // square root of the impedance ratio; far below it tends to 1.
  const SiteProfile p = layer_over_half_space(20.0, 200.0, 1.8, 0.0, 800.0, 2.2);
  const std::vector<double> f = {200.0 / 80.0, 10.0, 1e-4};
  const std::vector<double> a = quarter_wavelength_amplification(p, f);
  EXPECT_NEAR(a[0], std::sqrt(2.2 * 800.0 / (1.8 * 200.0)), 1e-12);
  EXPECT_NEAR(a[1], a[0], 1e-12);  // above it the quarter wavelength stays within the layer
  EXPECT_NEAR(a[2], 1.0, 1e-3);
}

}  // namespace
}  // namespace velmo
