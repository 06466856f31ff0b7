// Resampling against the exact band-limited answer: a sum of sines evaluated at
// the new sample times.
#include "formats/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velmo {
namespace {

struct Sine {
  double f, a, phase;
};

double sum(const std::vector<Sine>& s, double t) {
  double v = 0;
  for (const Sine& x : s) v += x.a * std::sin(2.0 * std::numbers::pi * x.f * t + x.phase);
  return v;
}

// The resampler's filter is long (its transition band is 0.5 Hz wide): a record
// that starts or ends abruptly, as these do, rings for about 10 s (a sum of sines
// near 24.5 Hz falls below 1e-6 of its peak 8 to 10 s from the ends). "Away from
// the ends" is therefore 12 s, 1200 samples of the result.
constexpr double kEnds = 12.0;

// Largest error over the samples kEnds and more from either end, relative to the peak.
double relative_error(const std::vector<Sine>& s, double dt_in, double seconds) {
  std::vector<double> in(static_cast<std::size_t>(std::llround(seconds / dt_in)) + 1);
  for (std::size_t k = 0; k < in.size(); ++k) in[k] = sum(s, static_cast<double>(k) * dt_in);
  const std::vector<double> out = resample(in, dt_in, 0.01);
  EXPECT_EQ(out.size(), static_cast<std::size_t>(std::llround(seconds / 0.01)) + 1);
  double peak = 0, err = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const double t = static_cast<double>(k) * 0.01;
    peak = std::max(peak, std::fabs(sum(s, t)));
    if (t >= kEnds && t <= seconds - kEnds) err = std::max(err, std::fabs(out[k] - sum(s, t)));
  }
  return err / peak;
}

// Below 25 Hz, up to 0.98 of the 50 Hz record's Nyquist frequency: the band that
// both going down from 200 Hz and going up from 50 Hz keep.
TEST(Resample, KeepsTheBandBelow25Hz) {
  const std::vector<Sine> s = {
      {0.37, 1.0, 0.2}, {3.1, 0.6, 1.0}, {11.3, 0.4, 2.0}, {24.5, 0.3, 0.5}};
  for (const double dt : {0.005, 0.02}) EXPECT_LT(relative_error(s, dt, 40.0), 1e-6) << dt;
}

// At the ratio 2.5 the resampler is less exact towards the top of the band than at
// 2: a lone 15 Hz sine comes out within 3e-6 of its amplitude, a 19.6 Hz one within
// 6e-4; hence sines up to 15 Hz and 1e-5.
TEST(Resample, UpFrom40Hz) {
  const std::vector<Sine> s = {{0.5, 1.0, 0.0}, {7.0, 0.5, 1.0}, {15.0, 0.3, 0.3}};
  EXPECT_LT(relative_error(s, 0.025, 40.0), 1e-5);
}

// Content above the new Nyquist frequency is removed, not folded back.
TEST(Resample, DownRemovesWhatTheGridCannotHold) {
  const std::vector<Sine> kept = {{2.0, 1.0, 0.0}};
  std::vector<double> in(8001);
  for (std::size_t k = 0; k < in.size(); ++k) {
    const double t = static_cast<double>(k) * 0.005;
    in[k] = sum(kept, t) + std::sin(2.0 * std::numbers::pi * 70.0 * t);  // would alias to 30 Hz
  }
  const std::vector<double> out = resample(in, 0.005, 0.01);
  const auto ends = static_cast<std::size_t>(kEnds / 0.01);
  double err = 0;
  for (std::size_t k = ends; k + ends < out.size(); ++k)
    err = std::max(err, std::fabs(out[k] - sum(kept, static_cast<double>(k) * 0.01)));
  EXPECT_LT(err, 1e-6);
}

// Every grid time within the input's span gets its sample, the last one too
// (the resampler alone stops short of it for some lengths, e.g. 8001 at 0.004 s).
TEST(Resample, CoversTheWholeSpan) {
  const struct {
    double dt;
    std::size_t n, count;
  } cases[] = {{0.004, 8001, 3201}, {0.004, 999, 400},  {0.005, 8001, 4001},
               {0.02, 8000, 15999}, {0.025, 999, 2496}, {0.008, 1001, 801}};
  for (const auto& c : cases) {
    const std::vector<double> out = resample(std::vector<double>(c.n, 1.0), c.dt, 0.01);
    ASSERT_EQ(out.size(), c.count) << c.dt << " " << c.n;
    // A constant rings at its ends like a step, but stays well away from zero; its
    // middle is exact where it lies kEnds or more from the ends.
    EXPECT_GT(out.back(), 0.5) << c.dt << " " << c.n;
    const double tol = static_cast<double>(out.size() - 1) * 0.01 >= 2 * kEnds ? 1e-6 : 1e-3;
    EXPECT_NEAR(out[out.size() / 2], 1.0, tol) << c.dt << " " << c.n;
  }
}

TEST(Resample, SameIntervalIsTheIdentity) {
  const std::vector<double> in = {0.1, -0.2, 0.30000000000000004, 5e-324};
  EXPECT_EQ(resample(in, 0.01, 0.01), in);
  EXPECT_EQ(resample(in, 0.01 * (1 + 1e-12), 0.01), in);
}

}  // namespace
}  // namespace velmo
