#include "spectral/nonlinearity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "spectral/fft.h"

namespace velmo {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Unit magnitude with a random phase in every one of the 32768 elements (the upper
// half too, which the routine must ignore).
std::unique_ptr<Spectrum> unit_input(unsigned seed) {
  auto x = std::make_unique<Spectrum>();
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(0.0, kTwoPi);
  for (Cplx& c : *x) {
    const double p = u(gen);
    c = {std::cos(p), std::sin(p)};
  }
  return x;
}

double omega(int I, double dt) {
  return (PI * 2.0) * ((I - 1) * (1.0 / (dt * 32768.0)));
}

// The velocity series behind an acceleration spectrum (divided by iω, negative half
// rebuilt, inverse transform). Element 1 carries no information (ω = 0), so the series
// comes back without its mean.
std::unique_ptr<Series> velocity_of(const Spectrum& accel, double dt = DT) {
  auto v = std::make_unique<Spectrum>();
  (*v)[0] = {0.0, 0.0};
  for (int I = 2; I <= kNhalf; ++I) {
    const double w = omega(I, dt);
    (*v)[I - 1] = {accel[I - 1].im / w, -accel[I - 1].re / w};
  }
  for (int I = 1; I <= kNhalf - 2; ++I) (*v)[kNfft - I] = conj((*v)[I]);
  fft(kNfft, *v, 1);
  auto s = std::make_unique<Series>();
  for (int k = 0; k < kNfft; ++k) (*s)[k] = (*v)[k].re;
  return s;
}

// A cosine of unit amplitude in the velocity: element I of the acceleration spectrum
// carries iω/2, so the velocity at sample k + 1 is cos(2π·(I−1)·k/32768). `centre` is
// the centre frequency of its band, Hz.
struct Tone {
  int element;
  double centre;
};

std::unique_ptr<Spectrum> spectrum_of(const std::vector<Tone>& tones, double dt) {
  auto x = std::make_unique<Spectrum>();
  for (const Tone& tone : tones) (*x)[tone.element - 1] = {0.0, omega(tone.element, dt) / 2.0};
  return x;
}

double tone_at(int I, int k) {
  return std::cos(kTwoPi * static_cast<double>((static_cast<long long>(I - 1) * k) % kNfft) /
                  kNfft);
}

// The velocity the correction should give for a sum of tones, from the tones themselves:
// each decays as exp(−2π·fc·DAMP·(t − TNL)) after the onset, t = I·DT; sample I after
// the onset holds the sum at sample trunc(((I·DT − TNL)·FRATIO + TNL)/DT), or 0.0 where
// that lies outside the record.
std::unique_ptr<Series> model(const std::vector<Tone>& tones, double dt, double tnl, double fratio,
                              double damp) {
  Series sum{};
  for (int I = 1; I <= kNfft; ++I) {
    const double after = std::max(0.0, I * dt - tnl);
    for (const Tone& tone : tones)
      sum[I - 1] += tone_at(tone.element, I - 1) * std::exp(-kTwoPi * tone.centre * damp * after);
  }
  auto s = std::make_unique<Series>();
  for (int I = 1; I <= kNfft; ++I) {
    const double td = I * dt - tnl;
    const double q = (td * fratio + tnl) / dt;
    (*s)[I - 1] = td <= 0.0                 ? sum[I - 1]
                  : q >= 1.0 && q < 32769.0 ? sum[static_cast<int>(q) - 1]
                                            : 0.0;
  }
  return s;
}

// Largest deviation of a velocity series without its mean from `expected` minus its mean.
double deviation(const Series& v, const Series& expected) {
  double mean = 0.0;
  for (double e : expected) mean += e / kNfft;
  double dev = 0.0;
  for (int k = 0; k < kNfft; ++k) dev = std::max(dev, std::fabs(v[k] - (expected[k] - mean)));
  return dev;
}

// A sampling interval near 0.01 s for which element I lies exactly on the lower edge
// of band IB, (IB − 1)·0.1 + 0.1 Hz in single-precision steps.
double dt_with_element_on_edge(int I, int IB) {
  const double edge =
      static_cast<double>(IB - 1) * static_cast<double>(0.1f) + static_cast<double>(0.1f);
  double up = 1.0 / (edge / (I - 1) * 32768.0), down = up;
  for (int step = 0; step < 100000; ++step) {
    if ((I - 1) * (1.0 / (up * 32768.0)) == edge) return up;
    if ((I - 1) * (1.0 / (down * 32768.0)) == edge) return down;
    up = std::nextafter(up, 1.0);
    down = std::nextafter(down, 0.0);
  }
  return 0.0;
}

TEST(Nonlinearity, OnsetAfterTheRecordOnlyBandPasses) {
  const auto in = unit_input(1);
  auto out = std::make_unique<Spectrum>(*in);
  nonlinear_site_response(*out, DT * 32768.0, 0.7, 0.05, DT);

  EXPECT_EQ((*out)[0].re, 0.0);
  EXPECT_EQ((*out)[0].im, 0.0);
  double in_band = 0.0, outside = 0.0;
  for (int I = 1; I <= kNhalf; ++I) {
    const Cplx o = (*out)[I - 1], x = (*in)[I - 1];
    if (I >= 34 && I <= 3245)
      in_band = std::max(in_band, std::hypot(o.re - x.re, o.im - x.im));
    else
      outside = std::max(outside, std::hypot(o.re, o.im));
  }
  EXPECT_LT(in_band, 5e-6);
  EXPECT_LT(outside, 5e-5);

  // No decay and no rescaling: the same bits, whatever the onset.
  for (double tnl : {5.0, 100.0}) {
    SCOPED_TRACE("TNL=" + std::to_string(tnl));
    auto same = std::make_unique<Spectrum>(*in);
    nonlinear_site_response(*same, tnl, 1.0, 0.0, DT);
    EXPECT_EQ(std::memcmp(same->data(), out->data(), sizeof(Cplx) * kNhalf), 0);
  }
}

TEST(Nonlinearity, ZeroInputGivesZero) {
  auto x = std::make_unique<Spectrum>();
  nonlinear_site_response(*x, 20.0, 0.6, 0.1, DT);
  for (int I = 1; I <= kNhalf; ++I) {
    ASSERT_EQ((*x)[I - 1].re, 0.0) << I;
    ASSERT_EQ((*x)[I - 1].im, 0.0) << I;
  }
}

// Each tone decays at the rate of its band's centre. An element exactly on a band edge
// belongs to the band above (and to no other).
TEST(Nonlinearity, EachBandDecaysAtItsCentreFrequency) {
  struct Case {
    const char* what;
    double dt;
    std::vector<Tone> tones;
  };
  const double edge_dt = dt_with_element_on_edge(1672, 51);
  ASSERT_NE(edge_dt, 0.0);
  const Case cases[] = {
      {"1.0071 Hz and 4.0283 Hz", DT, {{331, 1.05}, {1321, 4.05}}},
      {"on the edge 5.1 Hz", edge_dt, {{1672, 5.15}}},
  };
  const double tnl = 50.0, damp = 0.02;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto x = spectrum_of(c.tones, c.dt);
    nonlinear_site_response(*x, tnl, 1.0, damp, c.dt);
    EXPECT_LT(deviation(*velocity_of(*x, c.dt), *model(c.tones, c.dt, tnl, 1.0, damp)), 1e-5);
  }
}

// A tone at 4.0283 Hz with an early onset: after it the record plays at half speed.
TEST(Nonlinearity, HalfRatioHalvesTheFrequencyAfterTheOnset) {
  const std::vector<Tone> tone = {{1321, 4.05}};
  const double tnl = 20.0;
  auto x = spectrum_of(tone, DT);
  nonlinear_site_response(*x, tnl, 0.5, 0.0, DT);

  int peak = 2;
  double big = 0.0;
  for (int I = 2; I <= kNhalf; ++I) {
    const double a = std::hypot((*x)[I - 1].re, (*x)[I - 1].im) / omega(I, DT);
    if (a > big) big = a, peak = I;
  }
  EXPECT_NEAR(peak, 661, 2);  // 2.014 Hz
  EXPECT_LT(std::hypot((*x)[1320].re, (*x)[1320].im) / omega(1321, DT), 0.2 * big);
  EXPECT_LT(deviation(*velocity_of(*x), *model(tone, DT, tnl, 0.5, 0.0)), 1e-5);
}

// A sample whose source would lie outside the record is 0.0 on every call, whatever an
// earlier call left behind, and however large the ratio.
TEST(Nonlinearity, SamplesFromBeyondTheRecordAreZeroOnEveryCall) {
  const std::vector<Tone> tones = {{331, 1.05}, {1321, 4.05}};
  const double tnl = 100.0, damp = 0.005;
  auto fresh_work = std::make_unique<NonlinearityWork>();
  auto before = unit_input(8);
  nonlinear_site_response(*before, 30.0, 1.0, 0.01, DT);  // leaves values in every sample

  // 2.5: 100 + 2.5·(t − 100) passes the end of the record at t = 191.08 s.
  for (double fratio : {2.5, 1e300, -1e300}) {
    SCOPED_TRACE("FRATIO=" + std::to_string(fratio));
    auto after_other = spectrum_of(tones, DT);
    auto alone = spectrum_of(tones, DT);
    nonlinear_site_response(*after_other, tnl, fratio, damp, DT);
    nonlinear_site_response(*alone, tnl, fratio, damp, DT, *fresh_work);
    EXPECT_EQ(std::memcmp(after_other->data(), alone->data(), sizeof(Spectrum)), 0);
    EXPECT_LT(deviation(*velocity_of(*alone), *model(tones, DT, tnl, fratio, damp)), 1e-5);
  }
}

// A fill of the decays that throws leaves none held: the next onset with the same
// (TNL, DAMP) fills them again; a fill that returned is kept.
TEST(NonlinearPlan, DecaysCountOnlyOnceTheirFillHasReturned) {
  NonlinearPlan plan(DT);
  int fills = 0;
  const auto fill_all = [&] {
    ++fills;
    for (int b = 0; b < NonlinearPlan::kBands; ++b) plan.decay_band(b);
  };
  plan.onset(20.0, 0.05, fill_all);
  EXPECT_THROW(plan.onset(30.0, 0.05,
                          [&] {
                            plan.decay_band(0);
                            throw std::runtime_error("interrupted");
                          }),
               std::runtime_error);
  plan.onset(30.0, 0.05, fill_all);
  plan.onset(30.0, 0.05, fill_all);
  EXPECT_EQ(fills, 2);
}

}  // namespace
}  // namespace velmo
