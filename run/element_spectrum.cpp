/*
 * Derives a site's element spectrum, keeping the phase of the observed record. record_spectrum
 * gives the scaled transform, smooth_amplitude its amplitude and a windowed average of it, and
 * element_spectrum divides by that average and applies the model amplitude. They run in that
 * order, each on the previous one's output.
 */
#include "run/element_spectrum.h"

#include <cmath>

#include "spectral/fft.h"

namespace velmo {

void record_spectrum(const Series& OBS, Spectrum& OBSSP) {
  for (int k = 0; k < kNfft; ++k) OBSSP[k] = {OBS[k], 0.0};
  fft(kNfft, OBSSP, -1);
  for (int k = 0; k < kNhalf; ++k) {
    OBSSP[k].re = OBSSP[k].re / 32768.0;
    OBSSP[k].im = OBSSP[k].im / 32768.0;
  }
}

ParzenKernel::ParzenKernel() {
  c = ((DF * PI) * UPZ) / 2.0;
  for (int d = -NSM; d <= NSM; ++d) {
    const double x = static_cast<double>(d) * c;
    // The middle weight has x = 0, where sin(x)/x would be 0/0.
    const double g = std::fabs(x) <= SINC_LIMIT ? 1.0 : std::sin(x) / x;
    weight[NSM + d] = (g * g) * (g * g);
  }
}

const ParzenKernel& parzen_kernel() {
  static const ParzenKernel kernel;
  return kernel;
}

void smooth_amplitude(const Spectrum& OBSSP, HalfSpectrum& OBSAMP, HalfSpectrum& OBSSM) {
  for (int k = 0; k < kNhalf; ++k) {
    OBSAMP[k] = std::sqrt(OBSSP[k].re * OBSSP[k].re + OBSSP[k].im * OBSSP[k].im);
  }
  const ParzenKernel& K = parzen_kernel();
  for (int k = 0; k < kNhalf; ++k) {
    double s = 0.0;
    // The window is cut at both ends without renormalizing: k = 0 sums only m = 0..32, using
    // weights 32 down to 0.
    const int lo = k - K.NSM < 0 ? 0 : k - K.NSM;
    const int hi = k + K.NSM > kNhalf - 1 ? kNhalf - 1 : k + K.NSM;
    for (int m = lo; m <= hi; ++m) {
      s = (((OBSAMP[m] * 3.0) / 4.0) * UPZ) * K.weight[K.NSM + (k - m)] + s;
    }
    OBSSM[k] = DF * s;
  }
}

void element_spectrum(const HalfSpectrum& ACCSP, const HalfSpectrum& SITAMP, const Spectrum& OBSSP,
                      const HalfSpectrum& OBSSM, Spectrum& ELSP) {
  for (int k = 0; k < kNhalf; ++k) {
    if (OBSSM[k] == 0.0) {
      ELSP[k] = {0.0, 0.0};
      continue;
    }
    const double a = ACCSP[k] * SITAMP[k];
    ELSP[k].re = (a * OBSSP[k].re) / OBSSM[k];
    ELSP[k].im = (a * OBSSP[k].im) / OBSSM[k];
  }
}

}  // namespace velmo
