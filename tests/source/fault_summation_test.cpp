/*
 * Checks the transfer function of a fault divided into NL × NW elements, each adding a spread,
 * attenuated and delayed term at every frequency. The tests start from one sample area, change a
 * few of its values and pass it through gsum, which runs the summation on a spectrum prefilled
 * with a sentinel. Results are held against closed forms within a tolerance, or bit for bit
 * against a literal loop and the summation's own pieces. Entry k - 1 belongs to angular frequency
 * (k - 1)·DW, and only the first kNhalf entries are results.
 */
#include "source/fault_summation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "source/coord.h"
#include "tests/source/literal_sums.h"

namespace velmo {
namespace {

// The arguments of one call, gathered so that a test can copy an area and change one value. The
// sample areas are initialised by position, so the order of the members matters.
struct Area {
  double BETA, HLON, HLAT, HDEP, FLEN, FWID, HX, HY, STRIKE, DIP;
  int NL, NW;
  double TSHIFT, DW, R0, VR, SLON, SLAT, SDEP, Q0, QN;
};

// Prefilled into the output, so that an entry left unwritten, or added to instead of set, shows up
// in the comparisons.
const Cplx kSentinel{-7.25, 3.5};

std::unique_ptr<Spectrum> filled(Cplx v) {
  auto s = std::make_unique<Spectrum>();
  s->fill(v);
  return s;
}

// The spectrum stands between SDEP and Q0 in the call. Nearly all the other arguments are doubles,
// so two in the wrong order would still compile.
void run(const Area& a, Spectrum& g) {
  fault_transfer_function(a.BETA, a.HLON, a.HLAT, a.HDEP, a.FLEN, a.FWID, a.HX, a.HY, a.STRIKE,
                          a.DIP, a.NL, a.NW, a.TSHIFT, a.DW, a.R0, a.VR, a.SLON, a.SLAT, a.SDEP, g,
                          a.Q0, a.QN);
}

std::unique_ptr<Spectrum> gsum(const Area& a) {
  auto g = filled(kSentinel);
  run(a, *g);
  return g;
}

// A 20 km × 12 km area dipping 50°, 4 × 3 elements, the site 0.2° away.
constexpr Area kArea{3.5, 139.5, 35.5, 12.0, 20.0, 12.0,  8.0,  5.0, 45.0,  50.0, 4,
                     3,   2.25,  DW,   1.0,  2.8,  139.7, 35.6, 0.0, 110.0, 0.69};

// The site in the fault frame of the rupture start point.
struct Frame {
  double XS, YS, ZS;
};
Frame site_frame(const Area& a) {
  Frame f{};
  to_fault_frame(a.HLON, a.HLAT, a.HDEP, a.STRIKE, a.DIP, a.SLON, a.SLAT, a.SDEP, f.XS, f.YS, f.ZS);
  return f;
}

// With HX and HY at half the length and width, the only element's centre falls on the rupture
// start: -10 + 20·0.5 = 0 along strike and -6 + 12·0.5 = 0 across. The rupture delay is then zero
// and R is simply the site's distance from the frame's origin.
TEST(FaultSummation, SingleElementAtRuptureStartIsClosedForm) {
  Area one = kArea;
  one.NL = one.NW = 1;
  one.HX = one.FLEN / 2.0;
  one.HY = one.FWID / 2.0;
  // With QN = 0 the quality factor is Q0 at every frequency, and with TSHIFT = 0 only the travel
  // time is left in the phase.
  Area no_q_slope = one;
  no_q_slope.QN = 0.0;
  no_q_slope.TSHIFT = 0.0;
  for (const Area& a : {one, no_q_slope}) {
    const Frame s = site_frame(a);
    const long double R =
        std::sqrt(static_cast<long double>(s.XS) * s.XS + static_cast<long double>(s.YS) * s.YS +
                  static_cast<long double>(s.ZS) * s.ZS);
    const long double t = R / a.BETA + a.TSHIFT;
    const auto g = gsum(a);
    EXPECT_NEAR((*g)[0].re, static_cast<double>(a.R0 / R), 1e-15);
    EXPECT_EQ((*g)[0].im, 0.0);
    for (int k : {2, 3, 50, 328, 1000, 3278, 8000, 16385}) {
      const long double w = static_cast<double>(k - 1) * a.DW;
      const long double f = w / (2.0L * static_cast<long double>(PI));
      const long double q = a.Q0 * std::pow(f, static_cast<long double>(a.QN));
      // Attenuation acts only on the path beyond R0, so the exponent vanishes at R = R0.
      const long double amp = a.R0 / R * std::exp(-w * (R - a.R0) / (2.0L * q * a.BETA));
      // The phase ωt reaches some 3000 rad; one rounding of t moves it by ~1e-13.
      EXPECT_NEAR((*g)[k - 1].re, static_cast<double>(amp * std::cos(w * t)), 1e-12) << k;
      // The minus sign belongs to the delay convention exp(-iωt).
      EXPECT_NEAR((*g)[k - 1].im, static_cast<double>(-amp * std::sin(w * t)), 1e-12) << k;
    }
  }
}

// A site at R0 from the only element: spreading and attenuation are exactly 1
// and each value is the bare delay factor.
TEST(FaultSummation, ElementAtReferenceDistanceIsPureDelay) {
  // Rupture start 5 km deep on the equator, horizontal fault; the "site" 1 km
  // straight above it, so ZS = 1 exactly.
  const Area a{3.5, 0.0,  0.0, 5.0, 2.0, 2.0, 1.0, 1.0, 0.0,   0.0, 1,
               1,   0.75, DW,  1.0, 2.8, 0.0, 0.0, 4.0, 120.0, 0.8};
  const Frame s = site_frame(a);
  // The exact comparisons below rest on this: R equals R0 only if the frame conversion gives 5 - 4
  // = 1 without rounding.
  ASSERT_EQ(s.ZS, 1.0);
  const auto g = gsum(a);
  EXPECT_EQ((*g)[0].re, 1.0);
  // Travel time, rupture delay (zero here) and start time, about 0.2857 + 0 + 0.75 = 1.0357 s.
  const double t = (1.0 / a.BETA + 0.0) + a.TSHIFT;
  for (int k = 2; k <= kNhalf; ++k) {
    const Cplx e = delay_factor(static_cast<double>(k - 1) * a.DW, t);
    ASSERT_TRUE((*g)[k - 1].re == e.re && (*g)[k - 1].im == e.im) << "k = " << k;
  }
}

// At zero frequency there is neither delay nor attenuation, which leaves the sum of R0/R over the
// element centres. For the sample area these lie at x = -5.5, -0.5, 4.5, 9.5 and y = -3, 1, 5 km.
TEST(FaultSummation, ZeroFrequencyIsSumOfSpreading) {
  const Frame s = site_frame(kArea);
  long double want = 0.0L;
  for (int i = 1; i <= kArea.NL; ++i) {
    for (int j = 1; j <= kArea.NW; ++j) {
      const long double x = -kArea.HX + kArea.FLEN / kArea.NL * (i - 0.5L);
      const long double y = -kArea.HY + kArea.FWID / kArea.NW * (j - 0.5L);
      want += kArea.R0 / std::sqrt(s.ZS * static_cast<long double>(s.ZS) + (s.XS - x) * (s.XS - x) +
                                   (s.YS - y) * (s.YS - y));
    }
  }
  const auto base = gsum(kArea);
  EXPECT_NEAR((*base)[0].re, static_cast<double>(want), 1e-14);
  // For a positive QN the quality factor is 0 at f = 0, and the general attenuation formula would
  // divide 0 by 0. Exact equality shows that QN has no part in this entry.
  for (double qn : {0.0, 1.5}) {
    Area a = kArea;
    a.QN = qn;
    const auto g = gsum(a);
    EXPECT_EQ((*g)[0].re, (*base)[0].re) << "QN = " << qn;
    EXPECT_EQ((*g)[0].im, 0.0) << "QN = " << qn;
  }
}

TEST(FaultSummation, StartTimeStepIsPhaseFactor) {
  constexpr double kStep = 0.5;
  Area later = kArea;
  later.TSHIFT += kStep;
  const auto g0 = gsum(kArea);
  const auto g1 = gsum(later);
  EXPECT_EQ((*g1)[0].re, (*g0)[0].re);
  EXPECT_EQ((*g1)[0].im, (*g0)[0].im);
  // The zero-frequency value adds all the elements' spreading in phase, so no other entry is
  // larger in magnitude; it sets the scale of the rounding error even where terms nearly cancel.
  const double tol = 1e-11 * (*g0)[0].re;
  for (int k = 2; k <= kNhalf; ++k) {
    const Cplx d = delay_factor(static_cast<double>(k - 1) * DW, kStep);
    const Cplx want = cmul((*g0)[k - 1], d);
    ASSERT_NEAR((*g1)[k - 1].re, want.re, tol) << "k = " << k;
    ASSERT_NEAR((*g1)[k - 1].im, want.im, tol) << "k = " << k;
  }
}

TEST(FaultSummation, CallsAreIndependent) {
  // A NaN or a huge value would survive any addition, so the first result can match the second
  // only if the old contents are discarded.
  const auto first = filled({std::numeric_limits<double>::quiet_NaN(), 1e300});
  run(kArea, *first);
  Area other = kArea;
  other.NL = 2;
  other.SLAT = 36.1;
  auto g = filled(kSentinel);
  run(other, *g);
  run(kArea, *g);
  // The second result follows a call for another area, so equal bytes also rule out anything
  // carried over between calls. The loop below checks that the entries past kNhalf are left alone.
  EXPECT_EQ(std::memcmp(first->data(), g->data(), sizeof(Cplx) * kNhalf), 0);
  for (int k = kNhalf + 1; k <= kNfft; ++k) {
    ASSERT_TRUE((*g)[k - 1].re == kSentinel.re && (*g)[k - 1].im == kSentinel.im) << "k = " << k;
  }
}

// An empty sum must still overwrite the sentinel with zeros, whichever count is zero or negative.
TEST(FaultSummation, NoElementsGiveZero) {
  for (auto [nl, nw] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{-1, 2}}) {
    Area a = kArea;
    a.NL = nl;
    a.NW = nw;
    const auto g = gsum(a);
    for (int k = 1; k <= kNhalf; ++k) {
      ASSERT_TRUE((*g)[k - 1].re == 0.0 && (*g)[k - 1].im == 0.0)
          << nl << " x " << nw << ", k " << k;
    }
  }
}

// The blocked loop against the literal one on random areas: one element, a
// partial second block, exactly one full block, and a rupture velocity of zero
// (non-finite delays; NaNs count as equal whatever their sign) to cover the
// non-finite path.
TEST(FaultSummation, SameBitsAsLiteralLoop) {
  // All values are drawn from this one generator, so an added or moved draw changes every area
  // after it.
  std::mt19937_64 rng(1989);
  auto u = [&rng](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  // 16 × 8 = 128 elements fill one block exactly; 11 × 12 = 132 leave 4 for a second.
  const struct {
    int nl, nw;
    bool zero_vr;
  } shapes[] = {{1, 1, false}, {11, 12, false}, {16, 8, false}, {2, 3, true}};
  for (const auto& sh : shapes) {
    Area a{};
    a.BETA = u(3.0, 4.0);
    a.HLON = u(130.0, 142.0);
    a.HLAT = u(30.0, 42.0);
    a.HDEP = u(2.0, 25.0);
    a.FLEN = u(5.0, 60.0);
    a.FWID = u(5.0, 25.0);
    a.HX = u(0.0, a.FLEN);
    a.HY = u(0.0, a.FWID);
    a.STRIKE = u(0.0, 360.0);
    a.DIP = u(10.0, 90.0);
    a.NL = sh.nl;
    a.NW = sh.nw;
    a.TSHIFT = u(0.0, 12.0);
    a.DW = DW;
    a.R0 = 1.0;
    a.VR = sh.zero_vr ? 0.0 : u(2.0, 3.5);
    a.SLON = a.HLON + u(-0.6, 0.6);
    a.SLAT = a.HLAT + u(-0.6, 0.6);
    a.SDEP = 0.0;
    a.Q0 = u(50.0, 300.0);
    a.QN = sh.nl == 1 ? 0.0 : u(0.2, 1.0);
    const auto fast = gsum(a);
    auto slow = filled(kSentinel);
    literal::fault_transfer_function(a.BETA, a.HLON, a.HLAT, a.HDEP, a.FLEN, a.FWID, a.HX, a.HY,
                                     a.STRIKE, a.DIP, a.NL, a.NW, a.TSHIFT, a.DW, a.R0, a.VR,
                                     a.SLON, a.SLAT, a.SDEP, *slow, a.Q0, a.QN);
    EXPECT_EQ(literal::first_difference(*fast, *slow), -1)
        << sh.nl << " x " << sh.nw << (sh.zero_vr ? ", VR = 0" : "");
  }
}

// The pieces put together in other splits than fault_transfer_function's own: path terms a few
// elements at a time, frequencies in uneven chunks taken in reverse, the zero frequency last.
TEST(FaultSummation, PiecesInOtherSplitsGiveTheBitsOfSum2) {
  Area a = kArea;
  a.NL = 7;
  a.NW = 5;
  const auto whole = gsum(a);
  auto pieces = filled(kSentinel);
  // The pieces add to what is there, so the caller has to clear the entries first.
  for (int k = 1; k <= kNhalf; ++k) (*pieces)[k - 1] = {0.0, 0.0};
  const Frame f = site_frame(a);
  const std::int64_t count = static_cast<std::int64_t>(a.NL) * a.NW;
  HalfSpectrum Q;
  fault_quality_factors(a.DW, a.Q0, a.QN, Q);
  std::vector<PathTerm> paths(6);
  // Blocks go in rising element order because the rounding of a floating-point sum depends on the
  // order of its terms; frequencies are independent of each other and may come in any order.
  for (std::int64_t e0 = 0; e0 < count; e0 += 6) {
    // The last of the 35 elements' blocks starts at 30 and holds min(6, 5) = 5 terms; without the
    // shorter span a term of the previous block would be added again.
    const std::span<PathTerm> block(
        paths.data(), static_cast<std::size_t>(std::min<std::int64_t>(6, count - e0)));
    fault_path_terms(a.BETA, a.FLEN, a.FWID, a.HX, a.HY, a.NL, a.NW, a.TSHIFT, a.R0, a.VR, f.XS,
                     f.YS, f.ZS, e0, block);
    // Each chunk begins where the next one ends, and the lower limit of 1 keeps entry 0 out, which
    // add_fault_terms_at_zero fills.
    for (int last = kNhalf; last >= 2; last -= 1001) {
      add_fault_terms(block, a.BETA, a.DW, Q, *pieces, {std::max(1, last - 1001), last});
    }
    add_fault_terms_at_zero(block, *pieces);
  }
  EXPECT_EQ(literal::first_difference(*whole, *pieces), -1);
}

}  // namespace
}  // namespace velmo
