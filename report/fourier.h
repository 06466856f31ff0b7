// Fourier amplitude spectrum of a record.
//
// The record is padded with zeros to the next power of two, nfft ≥ n, and
// transformed as X_k = Σ_j x_j·exp(−2πi·jk/nfft) (FFTW's real-to-complex
// transform). The amplitude at frequency f_k = k/(nfft·dt), k = 0..nfft/2, is
// |X_k|·dt: the modulus of the continuous Fourier transform, in cm/s for an
// acceleration in cm/s². These spectra are for looking at: they are not asked to
// be reproducible to the last bit, as the synthesis's are.
#pragma once

#include <span>
#include <vector>

namespace velmo {

struct AmplitudeSpectrum {
  double df = 0.0;                // frequency step (Hz)
  std::vector<double> amplitude;  // nfft/2 + 1 values, element k at k·df
};

AmplitudeSpectrum fourier_amplitude(std::span<const double> x, double dt);

}  // namespace velmo
