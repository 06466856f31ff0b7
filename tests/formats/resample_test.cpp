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

// Largest error over the samples 5 s and more from either end, relative to the peak.
double relative_error(const std::vector<Sine>& s, double dt_in, double seconds) {
  std::vector<double> in(static_cast<std::size_t>(seconds / dt_in) + 1);
  for (std::size_t k = 0; k < in.size(); ++k) in[k] = sum(s, static_cast<double>(k) * dt_in);
  const std::vector<double> out = resample(in, dt_in, 0.01);
  EXPECT_EQ(out.size(), static_cast<std::size_t>(std::llround(seconds / 0.01)) + 1);
  double peak = 0, err = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const double t = static_cast<double>(k) * 0.01;
    peak = std::max(peak, std::fabs(sum(s, t)));
    if (t >= 5.0 && t <= seconds - 5.0) err = std::max(err, std::fabs(out[k] - sum(s, t)));
  }
  return err / peak;
}

TEST(Resample, DownFrom200Hz) {
  // Below 25 Hz: the band kept going down to 100 Hz.
  const std::vector<Sine> s = {
      {0.37, 1.0, 0.2}, {3.1, 0.6, 1.0}, {11.3, 0.4, 2.0}, {24.5, 0.3, 0.5}};
  EXPECT_LT(relative_error(s, 0.005, 40.0), 1e-6);
}

TEST(Resample, UpFrom50Hz) {
  // Up to 22 Hz of the 25 Hz band; the resampler's pass band ends near 0.9 of it.
  const std::vector<Sine> s = {
      {0.37, 1.0, 0.2}, {3.1, 0.6, 1.0}, {11.3, 0.4, 2.0}, {22.0, 0.3, 0.5}};
  EXPECT_LT(relative_error(s, 0.02, 40.0), 1e-6);
}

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
  double err = 0;
  for (std::size_t k = 500; k + 500 < out.size(); ++k)
    err = std::max(err, std::fabs(out[k] - sum(kept, static_cast<double>(k) * 0.01)));
  EXPECT_LT(err, 1e-6);
}

TEST(Resample, SameIntervalIsTheIdentity) {
  const std::vector<double> in = {0.1, -0.2, 0.30000000000000004, 5e-324};
  EXPECT_EQ(resample(in, 0.01, 0.01), in);
  EXPECT_EQ(resample(in, 0.01 * (1 + 1e-12), 0.01), in);
}

}  // namespace
}  // namespace velmo
