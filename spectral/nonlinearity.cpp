/*
 * Corrects a spectrum band by band: each band goes to the time domain as velocity, is damped after
 * an onset time, and joins a running sum that is resampled and transformed back. The plan's
 * constructor fixes what depends on DT alone. Decays and resampling map carry their own keys, so a
 * new FRATIO redoes the map but leaves the decays. The site must be set before the series are
 * decayed, and the whole sum must be ready before tail(), which overwrites the spectrum the bands
 * are read from.
 */
#include "spectral/nonlinearity.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace velmo {

namespace {

constexpr double F1 = static_cast<double>(0.1f);   // lower edge of the first band, Hz
constexpr double DFB = static_cast<double>(0.1f);  // width of a band, Hz
constexpr double F2 = 10.0;                        // upper frequency, Hz
// The quotient is about 98.9999985, as the widened 0.1f lies slightly above 0.1; truncation gives
// 98, so the top band ends near 9.9 Hz, not at F2.
constexpr int NB = static_cast<int>((F2 - F1) / DFB);
static_assert(NB == NonlinearPlan::kBands);

// Unlike ==, this tells 0.0 from −0.0 and lets a NaN match itself, so a key matches just when the
// arithmetic would repeat exactly.
bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

NonlinearityWork g_work;

}  // namespace

NonlinearPlan::NonlinearPlan(double DT)
    : DT_(DT),
      W_(kNhalf),
      WC_(NB),
      lo_(NB),
      hi_(NB),
      decay_(new double[static_cast<std::size_t>(NB) * kNfft]),
      source_(kNfft) {
  const double TT = DT * 32768.0;
  const double DF = 1.0 / TT;
  for (int I = 1; I <= kNhalf; ++I) {
    const double F = static_cast<double>(I - 1) * DF;
    W_[I - 1] = (PI * 2.0) * F;
  }
  for (int b = 0; b < NB; ++b) {
    const double FL = static_cast<double>(b) * DFB + F1;
    // The same expression as FL of band b + 1, so neighbouring bands meet without gap or overlap.
    const double FH = static_cast<double>(b + 1) * DFB + F1;
    WC_[b] = (FL + FH) * PI;
    // The elements with FL ≤ F < FH: F grows with the index, so they are one run.
    int lo = -1, hi = -1;
    // With DT = 0.01, DF is about 0.00305 Hz and band 0 takes i = 33 to 65: lo = 33, hi = 66.
    for (int i = 0; i < kNhalf; ++i) {
      const double F = static_cast<double>(i) * DF;
      if (FL <= F && F < FH) {
        if (lo < 0) lo = i;
        hi = i + 1;
      }
    }
    // No grid point falls in the band, for instance above the Nyquist frequency; lo = hi gives it
    // a count of 0.
    if (lo < 0) lo = hi = 0;
    lo_[b] = lo;
    hi_[b] = hi;
    band_size_ = std::max(band_size_, hi - lo);
  }
}

bool NonlinearPlan::holds_decays(double TNL, double DAMP) const {
  return decay_key_ && same_bits(D_TNL_, TNL) && same_bits(D_DAMP_, DAMP);
}

void NonlinearPlan::begin_decays(double TNL, double DAMP) {
  decay_key_ = false;
  int I0 = 0;  // t = I·DT grows with I: the samples at or before the onset come first
  for (int I = 1; I <= kNfft; ++I) {
    // With DT = 0.01 and TNL = 2.005, I0 ends at 200. An onset before the first sample leaves 0,
    // one past the last gives kNfft and nothing decays.
    if (static_cast<double>(I) * DT_ <= TNL) I0 = I;
  }
  I0_ = I0;
  D_TNL_ = TNL;
  D_DAMP_ = DAMP;
}

void NonlinearPlan::decay_band(int b) {
  if (decay_recurrence_) return;
  double* decay = decay_.get() + static_cast<std::size_t>(b) * kNfft;
  const double rate = WC_[b] * D_DAMP_;
  for (int I = I0_ + 1; I <= kNfft; ++I) {
    const double t = static_cast<double>(I) * DT_;
    decay[I - I0_ - 1] = std::exp(-(rate * (t - D_TNL_)));
  }
}

void NonlinearPlan::resampling(double TNL, double FRATIO) {
  if (map_key_ && same_bits(S_TNL_, TNL) && same_bits(S_FRATIO_, FRATIO)) return;
  for (int I = 1; I <= kNfft; ++I) {
    const double TD = static_cast<double>(I) * DT_ - TNL;
    int src = I - 1;
    // Negated so that a NaN also enters the branch, where it fails both range tests and gives −1.
    if (!(TD <= 0.0)) {
      // A source index outside 1..32768 is none; the quotient is tested before it is
      // truncated.
      const double q = (TD * FRATIO + TNL) / DT_;
      // With DT = 0.5, TNL = 2, FRATIO = 1.5 and I = 10: TD = 3, q = 6.5 / 0.5 = 13, src = 12.
      src = q >= 1.0 && q < 32769.0 ? static_cast<int>(q) - 1 : -1;
    }
    source_[I - 1] = src;
  }
  map_key_ = true;
  S_TNL_ = TNL;
  S_FRATIO_ = FRATIO;
}

void NonlinearPlan::set_site(double TNL, double FRATIO, double DAMP) {
  onset(TNL, DAMP, [this] {
    for (int b = 0; b < NB; ++b) decay_band(b);
  });
  resampling(TNL, FRATIO);
}

void NonlinearPlan::band(int b, const Spectrum& SPEC, NonlinearBandWork& t) const {
  const int lo = lo_[b], count = hi_[b] - lo_[b];
  // The mirror holds indices 1..16383 at kNfft − i; the Nyquist index 16384, when a band
  // reaches it, has none (the mirror of a zero is (0, −0)).
  const int last = std::min(lo + count - 1, kNhalf - 2);  // last mirrored index
  const int mirrored = count > 0 ? std::max(0, last - lo + 1) : 0;
  // Velocity of the band: (SPEC/i)/ω = (Im SPEC, −Re SPEC)/ω.
  for (int i = lo; i < lo + count; ++i) {
    // W is never 0 here: element 0 lies below the first band's lower edge.
    const Cplx s = SPEC[i];
    const double W = W_[i];
    t.band[i - lo] = {s.im / W, -s.re / W};
  }
  // Filled backwards, since index i mirrors to kNfft − i: a band at 33..65 has its mirror at
  // 32703..32735. The conjugate symmetry makes the series real, so fft.re alone carries it.
  for (int i = lo; i < lo + mirrored; ++i) t.mirror[last - i] = conj(t.band[i - lo]);
  SparseInput V;
  V.negative_from = kNhalf;
  V.runs = (count > 0 ? 1 : 0) + (mirrored > 0 ? 1 : 0);
  V.first[0] = lo;
  V.count[0] = count;
  V.values[0] = t.band.data();
  V.first[1] = kNfft - last;
  V.count[1] = mirrored;
  V.values[1] = t.mirror.data();
  fft_to_work(kNfft, V, 1, t.fft);
}

void NonlinearPlan::decay_series(int b, const double* v, double* out, IndexRange range) const {
  const int first = range.begin, last = range.end;
  const int I0 = I0_;  // samples 0..I0 − 1 lie at or before the onset
  const double* decay = decay_.get() + static_cast<std::size_t>(b) * kNfft;
  for (int i = first; i < std::min(last, I0); ++i) out[i] = v[i];
  if (decay_recurrence_) return decay_by_recurrence(b, v, out, {std::max(first, I0), last});
  for (int i = std::max(first, I0); i < last; ++i) out[i] = decay[i - I0] * v[i];
}

void NonlinearPlan::decay_by_recurrence(int b, const double* v, double* out,
                                        IndexRange range) const {
  using V4 = double __attribute__((vector_size(32)));
  constexpr double kNegligible = 1e-250;  // below it a decay is taken as 0 (no subnormals)
  if (range.begin >= range.end) return;
  const double rate = WC_[b] * D_DAMP_;
  // i is 0-based, hence time (i + 1)·DT. The recurrence restarts from exact exponentials at
  // range.begin, so the way samples are split into ranges can alter the last bits.
  auto at = [&](int i) { return std::exp(-(rate * (static_cast<double>(i + 1) * DT_ - D_TNL_))); };
  const double step = std::exp(-(rate * DT_ * 4.0));
  V4 d = {at(range.begin), at(range.begin + 1), at(range.begin + 2), at(range.begin + 3)};
  int i = range.begin;
  // Lane 0 is the earliest sample and so the largest decay when the rate is not negative; once it
  // is negligible, the other lanes are too.
  for (; i + 4 <= range.end && d[0] >= kNegligible; i += 4) {
    V4 x;
    std::memcpy(&x, v + i, sizeof x);
    x = d * x;
    std::memcpy(out + i, &x, sizeof x);
    d = d * step;
  }
  // Either fewer than four samples remain, and d already holds their decays, or the decay has
  // become negligible and the rest is set to 0.
  for (int l = 0; i < range.end; ++i, ++l) out[i] = l < 4 && d[0] >= kNegligible ? d[l] * v[i] : 0.0;
}

void NonlinearPlan::add_decayed(Series& R, const double* c, IndexRange range) const {
  const int first = range.begin, last = range.end;
  const int I0 = I0_;
  for (int i = first; i < std::min(last, I0); ++i) R[i] = R[i] + c[i];
  for (int i = std::max(first, I0); i < last; ++i) R[i] = c[i] + R[i];
}

void NonlinearPlan::tail(const Series& R, Spectrum& SPEC, FftWork& work) const {
  for (int I = 1; I <= kNfft; ++I) {
    const int src = source_[I - 1];
    SPEC[I - 1] = {src >= 0 ? R[src] : 0.0, 0.0};
  }
  fft(kNfft, SPEC, -1, work);
  // Differentiation with the 1/32768 scaling: ((a, b)·i)·ω.
  for (int I = 1; I <= kNhalf; ++I) {
    const double W = W_[I - 1];
    const double a = SPEC[I - 1].re / 32768.0;
    // The products with 0.0 are not idle: they settle the sign of a zero and carry an infinity or
    // NaN into the other part.
    const double b = SPEC[I - 1].im / 32768.0;
    SPEC[I - 1] = {(a * 0.0 - b * 1.0) * W, (a * 1.0 + b * 0.0) * W};
  }
}

void nonlinear_site_response(Spectrum& SPEC, double TNL, double FRATIO, double DAMP, double DT) {
  nonlinear_site_response(SPEC, TNL, FRATIO, DAMP, DT, g_work);
}

void nonlinear_site_response(Spectrum& SPEC, double TNL, double FRATIO, double DAMP, double DT,
                             NonlinearityWork& work) {
  if (!work.plan || !same_bits(work.plan->dt(), DT)) {
    work.plan = std::make_unique<NonlinearPlan>(DT);
    // The band size depends on DT alone, so the arrays need resizing only along with a new plan.
    const auto size = static_cast<std::size_t>(work.plan->band_size());
    work.band.band.resize(size);
    work.band.mirror.resize(size);
  }
  NonlinearPlan& plan = *work.plan;
  plan.set_site(TNL, FRATIO, DAMP);
  Series& R = work.R;
  R.fill(0.0);
  for (int b = 0; b < NB; ++b) {
    plan.band(b, SPEC, work.band);
    plan.decay_series(b, work.band.fft.re, work.band.fft.re, {0, kNfft});
    plan.add_decayed(R, work.band.fft.re, {0, kNfft});
  }
  plan.tail(R, SPEC, work.band.fft);
}

}  // namespace velmo
