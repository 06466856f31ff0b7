#include "source/source_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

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

// The routine's loop as it was first written, one element at a time.
void spectrum_literal(const Args& a, HalfSpectrum& ACCSP) {
  const double RTP = static_cast<double>(0.63f), FSURF = 2.0, FMAX = 6.0, PCUT = 1.0;
  const double SCL20 = static_cast<double>(1.0E20f);
  const double DF = 1.0 / a.TW;
  double c = RTP * FSURF;
  c = c * a.SFAC;
  c = c / 4.0;
  c = c / PI;
  c = c / a.RHO;
  c = c / ((a.BETA * a.BETA) * a.BETA);
  c = c * a.EM0;
  for (int k = 2; k <= kNhalf; ++k) {
    const double f = static_cast<double>(k - 1) * DF;
    const double w = (PI * 2.0) * f;
    const double Q = std::pow(f, a.QN) * a.Q0;
    double S = c / ((f / a.FC) * (f / a.FC) + 1.0);
    S = S / (std::pow(f / FMAX, PCUT) + 1.0);
    const double D = std::exp(-(((w * a.R0) / 2.0) / Q) / a.BETA) * S / a.R0 / SCL20;
    ACCSP[k - 1] = w * (w * D);
  }
  ACCSP[0] = 0.0;
}

// The tables filled and evaluated over ranges of any cut, and the routine, give the
// bits of the loop as written; a medium held is not filled again, another one is.
TEST(SourceSpectrumTables, RangesGiveTheBitsOfTheLoopAsWritten) {
  Args other = kExample;
  other.BETA = 3.2;
  other.Q0 = 80.0;
  const std::vector<std::vector<int>> cuts = {
      {0, kNhalf}, {0, 1, 2, 7, 1000, kNhalf}, {0, 333, 334, 16000, kNhalf}};
  auto tables = std::make_unique<SourceSpectrumTables>(TW);
  auto want = std::make_unique<HalfSpectrum>();
  auto got = std::make_unique<HalfSpectrum>();
  for (const Args& a : {kExample, other}) {
    spectrum_literal(a, *want);
    EXPECT_EQ(std::memcmp(spectrum(a)->data(), want->data(), sizeof *want), 0) << "the routine";
    ASSERT_TRUE(tables->medium(a.R0, a.BETA, a.Q0, a.QN));
    EXPECT_FALSE(tables->medium(a.R0, a.BETA, a.Q0, a.QN)) << "the medium held";
    for (const auto& cut : cuts) {
      got->fill(std::numeric_limits<double>::quiet_NaN());
      for (std::size_t i = 0; i + 1 < cut.size(); ++i) tables->fill(cut[i], cut[i + 1]);
      const double c = SourceSpectrumTables::level(a.EM0, a.RHO, a.BETA, a.SFAC);
      for (std::size_t i = cut.size() - 1; i > 0; --i) {  // any order of ranges
        tables->spectrum(c, a.FC, *got, cut[i - 1], cut[i]);
      }
      EXPECT_EQ(std::memcmp(got->data(), want->data(), sizeof *want), 0)
          << "BETA " << a.BETA << ", " << cut.size() - 1 << " ranges";
    }
  }
}

}  // namespace
}  // namespace velmo
