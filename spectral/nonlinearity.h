// Nonlinear site response: decay of each frequency band after an onset time, and a
// rescaled time axis after it.
//
// NONLINEARITY(SPEC, TNL, FRATIO, DAMP, DT) takes an acceleration spectrum in the
// system's layout and scaling (elements 1..16385, zero to Nyquist, (1/32768)·Σ x·e^−iωt)
// and returns the corrected acceleration spectrum in elements 1..16385. On the way:
//
//  - each of the 98 bands of 0.1 Hz from 0.10000000149011612 Hz to 9.900000147521496 Hz
//    (a band holds the elements with FL ≤ (I−1)·DF < FH) is integrated to velocity,
//    divided by iω, and turned into a time series with FFT(32768, ·, +1);
//  - from the onset on, that series is multiplied by exp(−((WC·DAMP)·(t − TNL))), WC
//    being 2π times the band's centre frequency, and the bands are summed;
//  - sample I, at time t = I·DT (not (I−1)·DT), takes the summed velocity of sample K =
//    trunc((TD·FRATIO + TNL)/DT), TD = t − TNL, when TD > 0; a sample whose K would fall
//    outside 1..32768 gets 0.0 (the range is tested on the quotient before it becomes
//    an integer, so any FRATIO is safe);
//  - the result goes back with FFT(32768, ·, −1), is scaled by 1/32768 and multiplied by
//    iω, which makes element 1 zero.
//
// Whatever the input holds outside the bands is absent from the result. Elements
// 16386..32768 of SPEC are ignored on entry and hold working values on return (the
// unscaled forward transform of the resampled velocity). The routine has no checks.
//
// Storage. The band series, the sum of the bands and the transform's working array are
// kept in a NonlinearityWork (the resampled series is written straight into SPEC), reserved once
// for the run: the five-argument form uses one default instance (calls must not overlap); a caller
// that runs it on several threads gives each thread its own NonlinearityWork. No call sees values
// of an earlier call.
#pragma once

#include "run/grid.h"
#include "spectral/fft.h"

namespace velmo {

struct NonlinearityWork {
  Spectrum V;   // one band's spectrum, then its velocity series
  Series R;     // sum of the decayed band velocities
  FftWork fft;  // the transform's working array
};

void NONLINEARITY(Spectrum& SPEC, double TNL, double FRATIO, double DAMP, double DT);
void NONLINEARITY(Spectrum& SPEC, double TNL, double FRATIO, double DAMP, double DT,
                  NonlinearityWork& work);

}  // namespace velmo
