#include "source/source_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace velmo {
namespace {

struct Args {
  double EM0, FC, R0, RHO, BETA, TW, Q0, QN, SFAC;
};

// The worked example: one element of M0 = 1e23 dyne·cm on the run's grid.
constexpr Args kExample{1.0E23, 1.5, 1.0, 2.7, 3.5, TW, 100.0, 0.7, 1.2};

std::unique_ptr<HalfSpectrum> spectrum(const Args& a) {
  auto out = std::make_unique<HalfSpectrum>();
  out->fill(std::numeric_limits<double>::quiet_NaN());
  source_spectrum(a.EM0, a.FC, a.R0, a.RHO, a.BETA, a.TW, *out, a.Q0, a.QN, a.SFAC);
  return out;
}

// The spectrum in one formula, in long double, with the routine's constants
// (0.63, 1e20 and π as single-precision values) and f on the routine's grid.
long double closed_form(const Args& a, int k, bool with_cutoff = true) {
  const long double pi = PI, rtp = 0.63f, scl = 1.0E20f;
  const long double f = static_cast<double>(k - 1) * (1.0 / a.TW);
  const long double q = std::pow(f, static_cast<long double>(a.QN)) * a.Q0;
  long double s = rtp * 2.0L * a.SFAC / (4.0L * pi * a.RHO * a.BETA * a.BETA * a.BETA) * a.EM0;
  s /= 1.0L + (f / a.FC) * (f / a.FC);
  if (with_cutoff) s /= 1.0L + f / 6.0L;
  const long double w = 2.0L * pi * f;
  return w * w * s * std::exp(-pi * f * a.R0 / (q * a.BETA)) / a.R0 / scl;
}

TEST(SourceSpectrum, WorkedExample) {
  const auto acc = spectrum(kExample);
  EXPECT_EQ((*acc)[0], 0.0);
  const struct {
    int k;
    double value, tol;  // tol: half a unit of the last digit given
  } cases[] = {{2, 3.813515E-4, 0.5E-10},
               {328, 24.06962, 0.5E-5},
               {3278, 33.25759, 0.5E-5},
               {16385, 9.600269, 0.5E-6}};
  for (const auto& c : cases) EXPECT_NEAR((*acc)[c.k - 1], c.value, c.tol) << "k = " << c.k;
}

// Against the formula to 1e-13: catches a constant taken in double precision
// (0.63, 1e20 or π differ from their single-precision values by 1e-8 to 3e-8
// relative), a wrong power or a term in the wrong place.
TEST(SourceSpectrum, AgreesWithClosedForm) {
  const Args cases[] = {
      kExample,
      {3.0E22, 0.8, 1.0, 2.6, 3.2, TW, 80.0, 0.0, 0.7},    // Q = Q0 everywhere
      {5.0E21, 2.5, 1.0, 2.8, 3.6, 1.0, 150.0, 1.1, 2.0},  // 1 Hz grid up to 16384 Hz
      {1.0E23, 1.5, 2.5, 2.7, 3.5, TW, 100.0, 0.5, 1.0},   // another reference distance
  };
  for (const Args& a : cases) {
    const auto acc = spectrum(a);
    EXPECT_EQ((*acc)[0], 0.0);
    for (int k : {2, 3, 7, 100, 328, 3278, 9000, 16385}) {
      const long double want = closed_form(a, k);
      EXPECT_NEAR((*acc)[k - 1] / want, 1.0L, 1e-13L) << "TW = " << a.TW << ", k = " << k;
    }
  }
}

TEST(SourceSpectrum, HalfAtCornerAndAtCutoff) {
  // f = FC exactly on grid element 501: the corner term halves the level,
  // exactly, against a corner far above the band.
  const double f501 = 500.0 * (1.0 / TW);
  Args at_corner = kExample, no_corner = kExample;
  at_corner.FC = f501;
  no_corner.FC = 1.0E30;
  EXPECT_EQ((*spectrum(at_corner))[500], 0.5 * (*spectrum(no_corner))[500]);

  // On a 1 Hz grid element 7 is 6 Hz, where the cut-off factor is 1/2.
  Args one_hz = kExample;
  one_hz.TW = 1.0;
  const double a7 = (*spectrum(one_hz))[6];
  EXPECT_NEAR(a7 / closed_form(one_hz, 7, false), 0.5L, 1e-13L);
}

TEST(SourceSpectrum, LinearInSiteFactorMomentAndInverseDensity) {
  const auto base = spectrum(kExample);
  Args sfac = kExample, em0 = kExample, rho = kExample;
  sfac.SFAC *= 2.0;
  em0.EM0 *= 2.0;
  rho.RHO *= 2.0;
  const struct {
    const char* name;
    Args a;
    double factor;
  } cases[] = {{"SFAC", sfac, 2.0}, {"EM0", em0, 2.0}, {"RHO", rho, 0.5}};
  for (const auto& c : cases) {
    const auto acc = spectrum(c.a);
    for (int k = 1; k <= kNhalf; ++k) {
      ASSERT_EQ((*acc)[k - 1], c.factor * (*base)[k - 1]) << c.name << ", k = " << k;
    }
  }
}

}  // namespace
}  // namespace velmo
