/*
 * Checks how an observed record's spectrum is smoothed and turned into an element spectrum. The
 * chain runs in a fixed order: the record's transform fills OBSSP, smoothing derives OBSAMP and
 * then OBSSM from it, and the last step combines OBSSP and OBSSM with ACCSP and SITAMP into ELSP.
 * Some tests enter the chain at OBSSP with made-up spectra.
 */
#include "run/element_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace velmo {
namespace {

// The smoothing as first written: every kernel factor evaluated in the sum.
void smooth_literal(const HalfSpectrum& OBSAMP, HalfSpectrum& OBSSM) {
  const int NSM = static_cast<int>((BW / DF) * 2.0);
  const double c = ((DF * PI) * UPZ) / 2.0;
  for (int k = 1; k <= kNhalf; ++k) {
    double s = 0.0;
    for (int m = k - NSM; m <= k + NSM; ++m) {
      // Bins outside 1..kNhalf are dropped, so near both ends the sum has fewer than 2 * NSM + 1
      // terms.
      if (m < 1 || m > kNhalf) continue;
      const double x = static_cast<double>(k - m) * c;
      // At m = k the argument is 0 and sin(x) / x would be 0/0; the limit 1.0 replaces it.
      const double g = std::fabs(x) <= SINC_LIMIT ? 1.0 : std::sin(x) / x;
      // The grouping and the order of the additions decide the last bits, which the memcmp below
      // compares.
      s = (((OBSAMP[m - 1] * 3.0) / 4.0) * UPZ) * ((g * g) * (g * g)) + s;
    }
    OBSSM[k - 1] = DF * s;
  }
}

// The initialisers zero every array, and tests rely on it for elements they leave unset.
struct Arrays {
  Series OBS{};
  Spectrum OBSSP{}, ELSP{};
  HalfSpectrum OBSAMP{}, OBSSM{}, ACCSP{}, SITAMP{};
};

TEST(ElementSpectrum, GridConstants) {
  EXPECT_EQ(parzen_kernel().NSM, 32);
  EXPECT_EQ(parzen_kernel().c, 0.17777924006182153);
  EXPECT_EQ(32.0 * parzen_kernel().c, 5.688935681978289);
  EXPECT_EQ(parzen_kernel().weight[32], 1.0);  // k = m: g is exactly 1
  EXPECT_EQ(UPZ, 37.08609287312488);
}

TEST(ElementSpectrum, TableSmoothingIsBitIdenticalToTheLiteralSum) {
  auto a = std::make_unique<Arrays>();
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  for (auto& v : a->OBSSP) v = {u(rng), u(rng)};
  smooth_amplitude(a->OBSSP, a->OBSAMP, a->OBSSM);
  HalfSpectrum expected{};
  smooth_literal(a->OBSAMP, expected);
  EXPECT_EQ(std::memcmp(expected.data(), a->OBSSM.data(), sizeof expected), 0);
  EXPECT_EQ(a->OBSAMP[5],
            std::sqrt(a->OBSSP[5].re * a->OBSSP[5].re + a->OBSSP[5].im * a->OBSSP[5].im));
}

TEST(ElementSpectrum, ConstantAmplitudeSmoothsToTheWindowArea) {
  auto a = std::make_unique<Arrays>();
  const double A = 2.5;
  // The phase turns from bin to bin while the modulus stays A.
  for (int k = 0; k < kNhalf; ++k) a->OBSSP[k] = {A * std::cos(0.3 * k), A * std::sin(0.3 * k)};
  smooth_amplitude(a->OBSSP, a->OBSAMP, a->OBSSM);
  // From 33 to 16353 the window of 32 bins each side fits whole: 33 - 32 = 1, 16353 + 32 = 16385.
  for (int k = 33; k <= 16353; k += 97) {
    EXPECT_NEAR(a->OBSSM[k - 1], 0.9995532962220978 * A, 1e-12) << "k=" << k;
  }
  // The window is not renormalised where it is cut at the ends of the band.
  EXPECT_LT(a->OBSSM[0], 0.6 * A);
  // Half the window plus its centre weight remains: (0.99955 + 0.0849) / 2, about 0.542 of A.
  EXPECT_LT(a->OBSSM[kNhalf - 1], 0.6 * A);

  for (int k = 0; k < kNhalf; ++k) {
    a->ACCSP[k] = k == 0 ? 0.0 : 1.0 + 0.001 * k;
    a->SITAMP[k] = 2.0;
  }
  element_spectrum(a->ACCSP, a->SITAMP, a->OBSSP, a->OBSSM, a->ELSP);
  EXPECT_EQ(a->ELSP[0].re, 0.0);
  EXPECT_EQ(a->ELSP[0].im, 0.0);
  for (int k = 33; k <= 16353; k += 101) {
    const double mod = std::hypot(a->ELSP[k - 1].re, a->ELSP[k - 1].im);
    // A cancels between OBSSP and OBSSM; at k = 33 this expects 1.032 * 2 / 0.99955, about 2.0649.
    EXPECT_NEAR(mod, a->ACCSP[k - 1] * 2.0 / 0.9995532962220978, 1e-9 * mod) << "k=" << k;
  }
}

TEST(ElementSpectrum, RecordScaleDropsOutAndSignFlips) {
  auto a = std::make_unique<Arrays>();
  auto b = std::make_unique<Arrays>();
  std::mt19937_64 rng(11);
  std::normal_distribution<double> n(0.0, 10.0);
  for (int k = 0; k < 4000; ++k) a->OBS[k] = n(rng);
  // The factor 3 cancels against the smoothed amplitude, but the sign stays because the amplitude
  // has none.
  for (int k = 0; k < kNfft; ++k) b->OBS[k] = -3.0 * a->OBS[k];
  for (Arrays* x : {a.get(), b.get()}) {
    for (int k = 0; k < kNhalf; ++k) {
      x->ACCSP[k] = k == 0 ? 0.0 : 5.0;
      x->SITAMP[k] = 1.5;
    }
    record_spectrum(x->OBS, x->OBSSP);
    smooth_amplitude(x->OBSSP, x->OBSAMP, x->OBSSM);
    element_spectrum(x->ACCSP, x->SITAMP, x->OBSSP, x->OBSSM, x->ELSP);
  }
  for (int k = 1; k < kNhalf; k += 37) {
    EXPECT_NEAR(b->ELSP[k].re, -a->ELSP[k].re, 1e-9 * (1.0 + std::fabs(a->ELSP[k].re)));
    EXPECT_NEAR(b->ELSP[k].im, -a->ELSP[k].im, 1e-9 * (1.0 + std::fabs(a->ELSP[k].im)));
  }
  // The record spectrum is scaled by 1/32768: element 1 is the mean over the window.
  double sum = 0.0;
  for (double v : a->OBS) sum += v;
  EXPECT_NEAR(a->OBSSP[0].re, sum / 32768.0, 1e-9);
}

TEST(ElementSpectrum, ZeroSmoothedAmplitudeGivesZeroNotNaN) {
  auto a = std::make_unique<Arrays>();  // a record of zeros
  // Nonzero factors make the zero record the sole source of zeros; an unguarded 0/0 would give
  // NaN, which fails the equality.
  for (int k = 0; k < kNhalf; ++k) a->ACCSP[k] = a->SITAMP[k] = 1.0;
  record_spectrum(a->OBS, a->OBSSP);
  smooth_amplitude(a->OBSSP, a->OBSAMP, a->OBSSM);
  element_spectrum(a->ACCSP, a->SITAMP, a->OBSSP, a->OBSSM, a->ELSP);
  for (int k = 0; k < kNhalf; ++k) {
    ASSERT_EQ(a->ELSP[k].re, 0.0) << k;
    ASSERT_EQ(a->ELSP[k].im, 0.0) << k;
  }
}

}  // namespace
}  // namespace velmo
