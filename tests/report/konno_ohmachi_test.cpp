#include "report/konno_ohmachi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace velmo {
namespace {

// A constant spectrum is returned unchanged at every centre inside it, for any
// bandwidth; centres whose window holds fewer than 3 frequencies (near the
// first frequency step and beyond the last frequency) are NaN.
TEST(KonnoOhmachi, ConstantSpectrumStaysConstant) {
  AmplitudeSpectrum s;
  s.df = 1.0 / 327.68;
  s.amplitude.assign(16385, 7.5);
  s.amplitude[0] = 1e6;  // the zero frequency takes no part
  const std::vector<double> centres = smoothing_frequencies(50.0);
  ASSERT_EQ(centres.front(), 0.01);
  EXPECT_LE(centres.back(), 50.0);  // 40 a decade from 0.01 Hz, up to 50 Hz
  EXPECT_GT(centres.back() * std::pow(10.0, 1.0 / 40.0), 50.0);
  EXPECT_NEAR(centres[40], 0.1, 1e-15);
  for (double b : {5.0, 20.0, 100.0}) {
    const std::vector<double> out = konno_ohmachi(s, centres, b);
    ASSERT_EQ(out.size(), centres.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      SCOPED_TRACE(centres[i]);
      const double lobe = std::pow(10.0, std::numbers::pi / b);
      if (centres[i] * (lobe - 1.0 / lobe) < 2.0 * s.df) {  // the lobe spans under 2 steps
        EXPECT_TRUE(std::isnan(out[i]));
      } else if (centres[i] * (lobe - 1.0 / lobe) > 4.0 * s.df) {
        EXPECT_NEAR(out[i], 7.5, 1e-12);
      }
    }
  }
  const std::vector<double> above = konno_ohmachi(s, std::vector<double>{60.0}, 20.0);
  EXPECT_TRUE(std::isnan(above[0]));
}

// A strong high-frequency peak does not leak into the smoothed value a decade
// and more below it (the linear grid holds far more bins up there).
TEST(KonnoOhmachi, NoLeakFromFarFrequencies) {
  AmplitudeSpectrum s;
  s.df = 1.0 / 40.96;
  s.amplitude.assign(2049, 0.0);
  for (std::size_t k = 40; k < 2049; ++k) s.amplitude[k] = 1e4;  // 1 Hz and up
  const std::vector<double> out = konno_ohmachi(s, std::vector<double>{0.1, 0.5, 2.0}, 20.0);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
  EXPECT_NEAR(out[2], 1e4, 1e-8);
}

// A narrow peak is spread over about a tenth of a decade at b = 20: half the
// window's first zero lies at fc·10^(π/b).
TEST(KonnoOhmachi, PeakSpreadsOverTheWindow) {
  AmplitudeSpectrum s;
  s.df = 0.01;
  s.amplitude.assign(5001, 0.0);
  s.amplitude[1000] = 1.0;  // 10 Hz
  const double zero = 10.0 * std::pow(10.0, std::numbers::pi / 20.0);
  const std::vector<double> out = konno_ohmachi(s, std::vector<double>{10.0, zero, 20.0}, 20.0);
  EXPECT_GT(out[0], 0.0);
  EXPECT_LT(out[1], 1e-6 * out[0]);  // the window's first zero: 10 Hz has no weight there
  EXPECT_LT(out[2], 1e-2 * out[0]);
}

TEST(KonnoOhmachi, EffectiveAmplitude) {
  const std::vector<double> a = {3.0, 0.0, 1.0}, b = {4.0, 2.0, std::nan("")};
  const std::vector<double> e = effective_amplitude(a, b);
  EXPECT_DOUBLE_EQ(e[0], std::sqrt(12.5));
  EXPECT_DOUBLE_EQ(e[1], std::sqrt(2.0));
  EXPECT_TRUE(std::isnan(e[2]));
}

}  // namespace
}  // namespace velmo
