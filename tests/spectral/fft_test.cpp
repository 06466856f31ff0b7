#include "spectral/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "spectral/instruction_set.h"
#include "tests/spectral/fft_literal.h"

namespace velmo {
namespace {

// Values in [−1, 1) with a sprinkling of +0.0 and −0.0, which show whether a
// butterfly by (1, 0) keeps its products.
void fill_random(Spectrum& x, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (Cplx& c : x) {
    c = {u(gen), u(gen)};
    const auto pick = gen() % 16;
    if (pick == 0) c.re = 0.0;
    if (pick == 1) c.im = -0.0;
    if (pick == 2) c = {-0.0, -0.0};
  }
}

bool same_bits(const Spectrum& a, const Spectrum& b, int from, int to) {
  return std::memcmp(a.data() + from, b.data() + from, sizeof(Cplx) * (to - from)) == 0;
}

double max_abs(const Spectrum& x, int n) {
  double m = 0.0;
  for (int k = 0; k < n; ++k) m = std::max(m, std::hypot(x[k].re, x[k].im));
  return m;
}

// Largest deviation of y from the exact transform of x over the given bins (angles
// exact, sums in long double), relative to the largest exact magnitude among them.
double deviation_from_exact(const Spectrum& x, const Spectrum& y, int n, int ind,
                            const std::vector<int>& bins) {
  const long double two_pi = 6.283185307179586476925286766559005768L;
  std::vector<long double> c(n), s(n);
  for (int e = 0; e < n; ++e) {
    const long double a = ind * two_pi * static_cast<long double>(e) / n;
    c[e] = cosl(a);
    s[e] = sinl(a);
  }
  double dev = 0.0, big = 0.0;
  for (int k : bins) {
    long double re = 0.0L, im = 0.0L;
    for (int m = 0; m < n; ++m) {
      const int e = static_cast<int>((static_cast<long long>(m) * k) % n);
      re += x[m].re * c[e] - x[m].im * s[e];
      im += x[m].re * s[e] + x[m].im * c[e];
    }
    big = std::max(big, static_cast<double>(std::hypot(re, im)));
    dev = std::max(dev, static_cast<double>(std::hypot(y[k].re - re, y[k].im - im)));
  }
  return dev / big;
}

// Every test on each instruction set this processor has: the same bits on all of them
// (the literal transform and the exact sums do not change with the set).
class FftTest : public ::testing::TestWithParam<InstructionSet> {
 protected:
  void SetUp() override { use_instruction_set(GetParam()); }
  void TearDown() override { use_instruction_set(before_); }
  std::ostringstream out_;
  ConsoleRedirect redirect_{out_};
  InstructionSet before_ = instruction_set();
};

TEST_P(FftTest, BadArgumentsStopInTheirOrderWithXUntouched) {
  struct Case {
    int n;
    int ind;
    const char* message;
  };
  const Case cases[] = {
      {8, 0, "error in IND"},        {8, 2, "error in IND"},       {3, 0, "error in IND"},
      {65536, 2, "error in IND"},    {-4, -2, "error in IND"},     {65536, 1, "N is too large"},
      {65536, -1, "N is too large"}, {32769, 1, "N is too large"}, {3, 1, "error in N"},
      {6, -1, "error in N"},         {32767, 1, "error in N"},     {-4, 1, "error in N"},
      {-1, 1, "error in N"},         {0, -1, "error in N"},
  };
  auto x = std::make_unique<Spectrum>();
  fill_random(*x, 1);
  const auto before = std::make_unique<Spectrum>(*x);
  for (const Case& c : cases) {
    SCOPED_TRACE("N=" + std::to_string(c.n) + " IND=" + std::to_string(c.ind));
    out_.str("");
    try {
      fft(c.n, *x, c.ind);
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.status, 0);
      EXPECT_EQ(stop.message, c.message);
    }
    EXPECT_EQ(out_.str(), std::string(" ") + c.message + "\n");
    EXPECT_TRUE(same_bits(*x, *before, 0, kNfft));
  }
}

TEST_P(FftTest, OneAndTwoPointsAreExact) {
  for (int ind : {-1, 1}) {
    auto x = std::make_unique<Spectrum>();
    fill_random(*x, 2);
    const auto before = std::make_unique<Spectrum>(*x);
    fft(1, *x, ind);
    EXPECT_TRUE(same_bits(*x, *before, 0, kNfft));

    (*x)[0] = {0.1, -0.3};
    (*x)[1] = {0.7, 1e-17};
    fft(2, *x, ind);
    EXPECT_EQ((*x)[0].re, 0.1 + 0.7);
    EXPECT_EQ((*x)[0].im, -0.3 + 1e-17);
    EXPECT_EQ((*x)[1].re, 0.1 - 0.7);
    EXPECT_EQ((*x)[1].im, -0.3 - 1e-17);
    EXPECT_TRUE(same_bits(*x, *before, 2, kNfft));
  }
}

TEST_P(FftTest, ImpulseGivesOnesAndOnesGiveN) {
  auto x = std::make_unique<Spectrum>();
  for (int n : {4, 64, 4096, kNfft}) {
    for (int ind : {-1, 1}) {
      SCOPED_TRACE("N=" + std::to_string(n) + " IND=" + std::to_string(ind));
      std::fill(x->begin(), x->begin() + n, Cplx{0.0, 0.0});
      (*x)[0] = {1.0, 0.0};
      fft(n, *x, ind);
      for (int k = 0; k < n; ++k) {
        ASSERT_EQ((*x)[k].re, 1.0) << k;
        ASSERT_EQ((*x)[k].im, 0.0) << k;
      }

      std::fill(x->begin(), x->begin() + n, Cplx{1.0, 0.0});
      fft(n, *x, ind);
      EXPECT_EQ((*x)[0].re, n);
      EXPECT_EQ((*x)[0].im, 0.0);
      double rest = 0.0;
      for (int k = 1; k < n; ++k) rest = std::max(rest, std::hypot((*x)[k].re, (*x)[k].im));
      EXPECT_LT(rest, 1e-11 * n);
    }
  }
}

TEST_P(FftTest, ForwardThenInverseGivesNTimesTheInput) {
  auto x = std::make_unique<Spectrum>();
  fill_random(*x, 3);
  const auto before = std::make_unique<Spectrum>(*x);
  fft(kNfft, *x, -1);
  fft(kNfft, *x, 1);
  double dev = 0.0;
  for (int k = 0; k < kNfft; ++k)
    dev = std::max(dev, std::hypot((*x)[k].re - kNfft * (*before)[k].re,
                                   (*x)[k].im - kNfft * (*before)[k].im));
  EXPECT_LT(dev / (kNfft * max_abs(*before, kNfft)), 5e-12);
}

// The twiddle angles use twice the single-precision π: the result is close to the
// exact transform, but only to a few parts in 10^7 of the largest magnitude.
TEST_P(FftTest, AgreesWithTheExactTransformToTheTwiddleAngleError) {
  auto x = std::make_unique<Spectrum>();
  auto y = std::make_unique<Spectrum>();
  fill_random(*x, 4);
  for (int ind : {-1, 1}) {
    for (int n = 2; n <= 4096; n *= 2) {
      SCOPED_TRACE("N=" + std::to_string(n) + " IND=" + std::to_string(ind));
      *y = *x;
      fft(n, *y, ind);
      std::vector<int> bins(n);
      for (int k = 0; k < n; ++k) bins[k] = k;
      EXPECT_LT(deviation_from_exact(*x, *y, n, ind, bins), 1e-6);
    }
    SCOPED_TRACE("N=32768 IND=" + std::to_string(ind));
    *y = *x;
    fft(kNfft, *y, ind);
    std::vector<int> bins;
    for (int k = 0; k < kNfft; k += 997) bins.push_back(k);
    for (int k : {1, 2, 16383, 16384, 16385, 32766, 32767}) bins.push_back(k);
    const double dev = deviation_from_exact(*x, *y, kNfft, ind, bins);
    EXPECT_LT(dev, 1e-6);
    EXPECT_GT(dev, 1e-8);  // well above rounding: the angles are not exact
  }
}

TEST_P(FftTest, RealInputIsConjugateSymmetricOnlyToAboutOnePartInAMillion) {
  auto x = std::make_unique<Spectrum>();
  fill_random(*x, 5);
  for (Cplx& c : *x) c.im = 0.0;
  fft(kNfft, *x, -1);
  double dev = 0.0;
  for (int j = 2; j <= kNfft; ++j) {
    const Cplx a = (*x)[j - 1], b = (*x)[kNfft + 2 - j - 1];
    dev = std::max(dev, std::hypot(a.re - b.re, a.im + b.im));
  }
  const double rel = dev / max_abs(*x, kNfft);
  EXPECT_LT(rel, 2e-6);
  EXPECT_GT(rel, 1e-9);
}

// Mostly +0.0 and −0.0 with a few ±1.0: many results are exact zeros, whose sign
// shows whether every product by a (1, 0) factor and every sum was kept as written.
void fill_signed_zeros(Spectrum& x, unsigned seed) {
  std::mt19937_64 gen(seed);
  const auto value = [&gen] {
    const auto r = gen() % 64;
    return r == 0 ? 1.0 : r == 1 ? -1.0 : r % 2 == 0 ? 0.0 : -0.0;
  };
  for (Cplx& c : x) c = {value(), value()};
}

TEST_P(FftTest, TablesGiveTheBitsOfPoweringOnEveryButterfly) {
  auto work = std::make_unique<literal::Work>();
  auto x = std::make_unique<Spectrum>();
  auto fast = std::make_unique<Spectrum>();
  auto slow = std::make_unique<Spectrum>();
  unsigned seed = 10;
  for (auto fill : {fill_random, fill_signed_zeros}) {
    for (int ind : {-1, 1}) {
      for (int n = 1; n <= kNfft; n *= 2) {
        SCOPED_TRACE("N=" + std::to_string(n) + " IND=" + std::to_string(ind) +
                     " seed=" + std::to_string(seed + 1));
        fill(*x, ++seed);
        *fast = *x;
        *slow = *x;
        fft(n, *fast, ind);
        literal::fft(n, *slow, ind, *work);
        EXPECT_TRUE(same_bits(*fast, *slow, 0, n));
        EXPECT_TRUE(same_bits(*fast, *x, n, kNfft));  // past N untouched
      }
    }
  }
}

// Into another array and into the working arrays: the bits of the transform in place,
// the input left as it was, nothing of Y past N written.
TEST_P(FftTest, OtherDestinationsGiveTheSameBits) {
  auto x = std::make_unique<Spectrum>();
  auto in_place = std::make_unique<Spectrum>();
  auto y = std::make_unique<Spectrum>();
  auto work = std::make_unique<FftWork>();
  unsigned seed = 500;
  for (int ind : {-1, 1}) {
    for (int n = 1; n <= kNfft; n *= 2) {
      SCOPED_TRACE("N=" + std::to_string(n) + " IND=" + std::to_string(ind));
      fill_random(*x, ++seed);
      const auto before = std::make_unique<Spectrum>(*x);
      *in_place = *x;
      fft(n, *in_place, ind);
      y->fill({7.0, -7.0});
      fft(n, *x, *y, ind, *work);
      EXPECT_TRUE(same_bits(*y, *in_place, 0, n));
      EXPECT_TRUE(std::all_of(y->begin() + n, y->end(),
                              [](Cplx c) { return c.re == 7.0 && c.im == -7.0; }));
      fft_to_work(n, *x, ind, *work);
      for (int k = 0; k < n; ++k) {
        (*y)[k] = {work->re[k], work->im[k]};
      }
      EXPECT_TRUE(same_bits(*y, *in_place, 0, n));
      EXPECT_TRUE(same_bits(*x, *before, 0, kNfft));
    }
  }
}

// A sequence given as zeros (their imaginary parts +0.0, then −0.0) and two runs of
// values: the bits of the same sequence written out, whatever the runs' places (the
// first point, the last, an odd start or end, empty).
TEST_P(FftTest, SparseInputGivesTheBitsOfTheSequenceWrittenOut) {
  auto dense = std::make_unique<Spectrum>();
  auto values = std::make_unique<Spectrum>();
  auto want = std::make_unique<FftWork>();
  auto got = std::make_unique<FftWork>();
  std::mt19937_64 gen(77);
  fill_random(*values, 78);
  for (int ind : {-1, 1}) {
    for (int n = 1; n <= kNfft; n *= 2) {
      for (int trial = 0; trial < 4; ++trial) {
        SparseInput x;
        x.negative_from = static_cast<int>(gen() % (n + 1));
        x.runs = 2;
        // Two runs in [0, n/2) and [n/2, n) (trial 0: at the very ends; trial 3: empty).
        for (int k = 0; k < 2; ++k) {
          const int lo = k * (n / 2), hi = k == 0 ? n / 2 : n;
          const int first =
              trial == 0 ? (k == 0 ? 0 : hi - 1) : lo + static_cast<int>(gen() % (hi - lo + 1));
          const int room = hi - first;
          x.first[k] = first;
          x.count[k] = trial == 3 || room <= 0 ? 0
                       : trial == 0            ? 1
                                               : 1 + static_cast<int>(gen() % room);
          x.values[k] = values->data() + 100 * k;
        }
        SCOPED_TRACE("N=" + std::to_string(n) + " IND=" + std::to_string(ind) + " runs at " +
                     std::to_string(x.first[0]) + "+" + std::to_string(x.count[0]) + ", " +
                     std::to_string(x.first[1]) + "+" + std::to_string(x.count[1]) +
                     ", negative from " + std::to_string(x.negative_from));
        for (int j = 0; j < n; ++j) (*dense)[j] = {0.0, j >= x.negative_from ? -0.0 : 0.0};
        for (int k = 0; k < 2; ++k) {
          for (int j = 0; j < x.count[k]; ++j) (*dense)[x.first[k] + j] = x.values[k][j];
        }
        fft_to_work(n, *dense, ind, *want);
        fft_to_work(n, x, ind, *got);
        EXPECT_EQ(std::memcmp(want->re, got->re, sizeof(double) * n), 0);
        EXPECT_EQ(std::memcmp(want->im, got->im, sizeof(double) * n), 0);
      }
    }
  }
}

std::string set_name(const ::testing::TestParamInfo<InstructionSet>& info) {
  return std::string(instruction_set_name(info.param));
}

INSTANTIATE_TEST_SUITE_P(EachInstructionSet, FftTest,
                         ::testing::ValuesIn(available_instruction_sets()), set_name);

}  // namespace
}  // namespace velmo
