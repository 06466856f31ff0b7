/*
 * Checks the superposition correction against its defining sum in long double, against the literal
 * loop bit for bit, and against its own building blocks called in other splits. Buffers are filled
 * with a sentinel before the routine runs, so elements it must leave alone can be recognised
 * afterwards. Most tests go through one helper that fills, calls and returns the buffer. The last
 * test calls the steps itself: start once over the whole half spectrum, then for each block of
 * terms the weights, then the additions.
 */
#include "source/superposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "tests/source/literal_sums.h"

namespace velmo {
namespace {

// Finite and exact in binary, so == recognises an untouched element; a NaN fill would compare
// unequal even to itself.
const Cplx kSentinel{-7.25, 3.5};

std::unique_ptr<Spectrum> corr(double TAU, int NSUP, double dw = DW) {
  auto out = std::make_unique<Spectrum>();
  out->fill(kSentinel);
  superposition_correction(TAU, NSUP, dw, *out);
  return out;
}

// Elements 1 to kNhalf (counted from 1) belong to the routine; the rest up to kNfft must still
// hold the sentinel.
void expect_mirror_untouched(const Spectrum& s) {
  for (int k = kNhalf + 1; k <= kNfft; ++k) {
    ASSERT_TRUE(s[k - 1].re == kSentinel.re && s[k - 1].im == kSentinel.im) << "k = " << k;
  }
}

// F(ω) from its definition, in long double.
struct Exact {
  long double re, im;
};
Exact closed_form(double TAU, int NSUP, int k) {
  // M terms at x = 0, 1/M, … up to 1 − 1/M, so x = 1 is left out. NSUP = 5 gives 400 terms, the
  // last at x = 0.9975.
  const long double M = (NSUP - 1) * 100.0L;
  // The product is rounded to double before widening, so that both sides use the same ω and the
  // comparison shows only the error of the sum.
  const long double w = static_cast<double>(k - 1) * DW;
  long double re = 0.0L, im = 0.0L;
  for (int j = 1; j <= (NSUP - 1) * 100; ++j) {
    const long double x = (j - 1) / M;
    re += std::exp(-x) * std::cos(w * x * TAU);
    im -= std::exp(-x) * std::sin(w * x * TAU);
  }
  // The norm depends on 100, not on M, so at ω = 0 each further impulse adds about 1 and the sum
  // comes close to NSUP.
  const long double n = 100.0L * (1.0L - std::exp(-1.0L));
  return {1.0L + re / n, im / n};
}

TEST(Superposition, NoSuperpositionBelowTwo) {
  for (int nsup : {1, 0, -3}) {
    const auto c = corr(0.8, nsup);
    EXPECT_EQ((*c)[0].re, static_cast<double>(nsup));
    EXPECT_EQ((*c)[0].im, 0.0);
    for (int k = 2; k <= kNhalf; ++k) {
      ASSERT_TRUE((*c)[k - 1].re == 1.0 && (*c)[k - 1].im == 0.0) << "NSUP " << nsup << ", k " << k;
    }
    expect_mirror_untouched(*c);
  }
}

// With TAU = 0 the exponent loses its ω term, so elements from the second on are the same real
// number. It is 1 + 1/(100·(1 − exp(−0.01))) = 2.0050, a little above 2 because the sum takes the
// left end of each step; the first element is set apart to exactly NSUP.
TEST(Superposition, ZeroRiseTimeIsOneRealValue) {
  const auto c = corr(0.0, 2);
  EXPECT_EQ((*c)[0].re, 2.0);
  EXPECT_EQ((*c)[0].im, 0.0);
  const Cplx first = (*c)[1];
  EXPECT_NEAR(first.re, 2.0050, 0.5E-4);
  EXPECT_NEAR(first.re, static_cast<double>(closed_form(0.0, 2, 2).re), 1e-13);
  for (int k = 2; k <= kNhalf; ++k) {
    ASSERT_TRUE((*c)[k - 1].re == first.re && (*c)[k - 1].im == 0.0) << "k = " << k;
  }
  expect_mirror_untouched(*c);
}

// TAU = 1 s, NSUP = 5: coherent at low frequency, the single impulse at the top.
TEST(Superposition, OneSecondRiseTime) {
  const auto c = corr(1.0, 5);
  EXPECT_EQ((*c)[0].re, 5.0);
  EXPECT_EQ((*c)[0].im, 0.0);
  const struct {
    int k;
    double magnitude, tol;  // tol: half a unit of the last digit given
  } cases[] = {{2, 5.0049, 0.5E-4},
               {100, 4.228, 0.5E-3},
               {328, 1.264, 0.5E-3},
               {5000, 1.035, 0.5E-3},
               {16385, 1.0051, 0.5E-4}};
  for (const auto& e : cases) {
    const Cplx v = (*c)[e.k - 1];
    EXPECT_NEAR(std::hypot(v.re, v.im), e.magnitude, e.tol) << "k = " << e.k;
    // The full complex value, phase sign included (a delay is exp(−iωt)).
    const auto want = closed_form(1.0, 5, e.k);
    EXPECT_NEAR(v.re, static_cast<double>(want.re), 1e-12) << "k = " << e.k;
    EXPECT_NEAR(v.im, static_cast<double>(want.im), 1e-12) << "k = " << e.k;
  }
  // The magnitudes above would be the same for the conjugate spectrum; the sign here tells a delay
  // from an advance.
  EXPECT_LT((*c)[99].im, 0.0);
  expect_mirror_untouched(*c);
}

// The blocked loop against the literal one; NSUP = 4 spans more than one block
// of impulse weights.
TEST(Superposition, SameBitsAsLiteralLoop) {
  // The fixed seed makes a failure repeatable with the same standard library; the distributions
  // may give other numbers in another one.
  std::mt19937_64 rng(20240605);
  std::uniform_real_distribution<double> tau(0.05, 6.0), scale(0.5, 2.0);
  const struct {
    int nsup;
    double dw;
  } cases[] = {{2, DW}, {4, DW * scale(rng)}};
  for (const auto& e : cases) {
    const double t = tau(rng);
    const auto fast = corr(t, e.nsup, e.dw);
    auto slow = std::make_unique<Spectrum>();
    // The same fill as in corr(), because first_difference compares all kNfft elements, the
    // untouched ones included.
    slow->fill(kSentinel);
    literal::superposition_correction(t, e.nsup, e.dw, *slow);
    EXPECT_EQ(literal::first_difference(*fast, *slow), -1)
        << "TAU = " << t << ", NSUP = " << e.nsup;
  }
}

// The pieces put together in other splits than superposition_correction's own: terms in uneven
// blocks, frequencies in uneven chunks taken in reverse.
TEST(Superposition, PiecesInOtherSplitsGiveTheBitsOfSum1) {
  const double TAU = 1.7;
  const int NSUP = 4;
  const auto whole = corr(TAU, NSUP);
  auto pieces = std::make_unique<Spectrum>();
  pieces->fill(kSentinel);
  // Has to come before any term is added: it sets the values that the terms accumulate on, first
  // element included.
  start_superposition(NSUP, *pieces, {0, kNhalf});
  const std::int64_t nterm = superposition_term_count(NSUP);
  EXPECT_EQ(nterm, 300);
  std::vector<double> weight(97);
  // Blocks start at j0 = 1, 98, 195 and 292, the last with only 300 − 292 + 1 = 9 terms. They go
  // in rising order because floating-point sums depend on the order of their terms.
  for (std::int64_t j0 = 1; j0 <= nterm; j0 += 97) {
    const std::span<double> block(
        weight.data(), static_cast<std::size_t>(std::min<std::int64_t>(97, nterm - j0 + 1)));
    superposition_weights(NSUP, j0, block);
    // Ranges count from 0 and exclude their end, so neighbouring chunks meet without overlap. Each
    // frequency has its own sum, which is why their order is free. The lower limit of 1 keeps
    // element 0, already NSUP, out of the additions.
    for (int last = kNhalf; last >= 2; last -= 3001) {
      add_superposition_terms(TAU, NSUP, DW, j0, block, *pieces, {std::max(1, last - 3001), last});
    }
  }
  EXPECT_EQ(literal::first_difference(*whole, *pieces), -1);
}

}  // namespace
}  // namespace velmo
