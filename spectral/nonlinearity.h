// Nonlinear site response: decay of each frequency band after an onset time, and a
// rescaled time axis after it.
//
// nonlinear_site_response(SPEC, TNL, FRATIO, DAMP, DT) takes an acceleration spectrum in the
// system's layout and scaling (elements 1..16385, zero to Nyquist, (1/32768)·Σ x·e^−iωt)
// and returns the corrected acceleration spectrum in elements 1..16385. On the way:
//
//  - each of the 98 bands of 0.1 Hz from 0.10000000149011612 Hz to 9.900000147521496 Hz
//    (a band holds the elements with FL ≤ (I−1)·DF < FH) is integrated to velocity,
//    divided by iω, and turned into a time series with fft(32768, ·, +1);
//  - from the onset on, that series is multiplied by exp(−((WC·DAMP)·(t − TNL))), WC
//    being 2π times the band's centre frequency, and the bands are summed;
//  - sample I, at time t = I·DT (not (I−1)·DT), takes the summed velocity of sample K =
//    trunc((TD·FRATIO + TNL)/DT), TD = t − TNL, when TD > 0; a sample whose K would fall
//    outside 1..32768 gets 0.0 (the range is tested on the quotient before it becomes
//    an integer, so any FRATIO is safe);
//  - the result goes back with fft(32768, ·, −1), is scaled by 1/32768 and multiplied by
//    iω, which makes element 1 zero.
//
// Whatever the input holds outside the bands is absent from the result. Elements
// 16386..32768 of SPEC are ignored on entry and hold working values on return (the
// unscaled forward transform of the resampled velocity). The routine has no checks; DT is
// taken to be positive (the samples at or before the onset are the first ones).
//
// Kernels. NonlinearPlan holds the pieces of the correction for one DT, which both the
// routine and a threaded caller run: the grid tables (ω, each band's WC and its element
// range), the site's decays for (TNL, DAMP) and resampling map for (TNL, FRATIO), kept
// while they stay the same bits; band() turns one band into its velocity series,
// decay_series() applies the band's decay to it, add_decayed() adds a decayed series into
// the sum over a range of samples (the bands of each sample added in band order, which
// fixes the bits of the result), and tail() resamples, takes the forward transform and
// differentiates. The decays are filled band by band with
// decay_band(), so that a caller may fill the bands on several threads. nonlinear_site_response
// runs them on one thread, the bands in order.
//
// Storage. The plan's tables are reserved when it is made. The band series, the sum of
// the bands and the transform's working array are kept in a NonlinearityWork (the
// resampled series is written straight into SPEC), with a plan made at the first call and
// again only when DT changes: the five-argument form uses one default instance (calls
// must not overlap); a caller that runs it on several threads gives each thread its own
// NonlinearityWork. No call sees values of an earlier call.
#pragma once

#include <memory>
#include <vector>

#include "core/grid.h"
#include "spectral/fft.h"

namespace velmo {

// One thread's working arrays for band(): a band's velocity spectrum and its conjugate
// mirror, and the transform's working arrays, which then hold the band's velocity series
// in fft.re.
struct NonlinearBandWork {
  NonlinearBandWork() = default;
  explicit NonlinearBandWork(int band_size) : band(band_size), mirror(band_size) {}
  std::vector<Cplx> band, mirror;
  FftWork fft;
};

class NonlinearPlan {
 public:
  static constexpr int kBands = 98;

  explicit NonlinearPlan(double DT);

  double dt() const { return DT_; }
  // The most elements a band holds (at least 1): the size of a NonlinearBandWork.
  int band_size() const { return band_size_; }
  // The elements of SPEC that band b (0-based) reads: lo ≤ i < hi, 0-based.
  IndexRange band_elements(int b) const { return {lo_[b], hi_[b]}; }

  // Sets the onset and damping. When the decays held are not those of (TNL, DAMP),
  // calls fill(), which must call decay_band(b) for every band b (on any threads).
  // The decays count as those of (TNL, DAMP) only once fill() has returned: a fill
  // that throws leaves none held, and the next call fills them again.
  template <typename Fill>
  void onset(double TNL, double DAMP, Fill&& fill) {
    if (holds_decays(TNL, DAMP)) return;
    begin_decays(TNL, DAMP);
    fill();
    decay_key_ = true;
  }
  // Fills the decays exp(−((WC·DAMP)·(t − TNL))) of band b (0-based) after the onset.
  // Bands may be filled at the same time on different threads.
  void decay_band(int b);
  // The fast arithmetic's decays (run/arithmetic.h; not the same bits): none are filled
  // (decay_band does nothing) and decay_series forms them as it goes, each the one before
  // times exp(−(WC·DAMP)·DT), in four interleaved lanes, and 0 once below 1e-250. Set
  // before any decays are used.
  void use_decay_recurrence() { decay_recurrence_ = true; }
  // Sets the resampling map for (TNL, FRATIO), unless it is the one held.
  void resampling(double TNL, double FRATIO);
  // onset() filling every band's decays in turn, and resampling().
  void set_site(double TNL, double FRATIO, double DAMP);

  // Band b (0-based) of SPEC: its velocity spectrum (SPEC/i)/ω inside the band and the
  // conjugate mirror, zero elsewhere, through the inverse transform; the band's velocity
  // series is left in t.fft.re. `t` must hold band_size() elements.
  void band(int b, const Spectrum& SPEC, NonlinearBandWork& t) const;
  // Band b's velocity series v with its decay, into out over the samples of `range`: v up
  // to the onset, decay·v after it. out may be v.
  void decay_series(int b, const double* v, double* out, IndexRange range) const;
  // Adds one band's decayed series c into R over the samples of `range`: R + c
  // up to the onset, c + R after it. Adding every band in band order gives the sum; a
  // caller may add different sample ranges on different threads, each range the bands in
  // band order.
  void add_decayed(Series& R, const double* c, IndexRange range) const;
  // Resampling of R on the rescaled time axis into SPEC, the forward transform and the
  // differentiation with the 1/32768 scaling: SPEC(1..kNhalf) is the corrected spectrum.
  void tail(const Series& R, Spectrum& SPEC, FftWork& work) const;

 private:
  double DT_;
  std::vector<double> W_;     // (PI·2.0)·F on the grid 1/(DT·32768), elements 1..kNhalf
  std::vector<double> WC_;    // each band's (FL + FH)·PI
  std::vector<int> lo_, hi_;  // band b: the indices lo_[b] ≤ i < hi_[b] (element i + 1)
  int band_size_ = 1;
  bool decay_recurrence_ = false;
  bool holds_decays(double TNL, double DAMP) const;
  void begin_decays(double TNL, double DAMP);  // the onset's sample; no decays held
  // decay_series after the onset with use_decay_recurrence(), over `range` (from I0 on).
  void decay_by_recurrence(int b, const double* v, double* out, IndexRange range) const;
  // The decays of band b at the samples after the onset, sample I0 + 1 + n at
  // decay_[b·kNfft + n]; for (D_TNL, D_DAMP). Left uninitialised when reserved (26 MB):
  // decay_band writes every entry that decay_series reads, on the threads that fill it.
  int I0_ = 0;  // samples at or before the onset
  bool decay_key_ = false;
  double D_TNL_ = 0.0, D_DAMP_ = 0.0;
  std::unique_ptr<double[]> decay_;
  // The source sample of every sample (−1: none) for (S_TNL, S_FRATIO).
  bool map_key_ = false;
  double S_TNL_ = 0.0, S_FRATIO_ = 0.0;
  std::vector<int> source_;
};

struct NonlinearityWork {
  std::unique_ptr<NonlinearPlan> plan;  // for the DT of the last call
  NonlinearBandWork band;               // the band's arrays and the transform's
  Series R;                             // sum of the decayed band velocities
};

void nonlinear_site_response(Spectrum& SPEC, double TNL, double FRATIO, double DAMP, double DT);
void nonlinear_site_response(Spectrum& SPEC, double TNL, double FRATIO, double DAMP, double DT,
                             NonlinearityWork& work);

}  // namespace velmo
