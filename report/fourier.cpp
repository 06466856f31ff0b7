#include "report/fourier.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace velmo {

void fft_forward(std::span<double> re, std::span<double> im) {
  const std::size_t n = re.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {  // bit-reversal permutation
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::size_t half = len / 2;
    const double step = -2.0 * std::numbers::pi / static_cast<double>(len);
    for (std::size_t k = 0; k < half; ++k) {
      const double wr = std::cos(step * static_cast<double>(k));
      const double wi = std::sin(step * static_cast<double>(k));
      for (std::size_t s = 0; s < n; s += len) {
        const std::size_t a = s + k;
        const std::size_t b = a + half;
        const double tr = re[b] * wr - im[b] * wi;
        const double ti = re[b] * wi + im[b] * wr;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
    }
  }
}

AmplitudeSpectrum fourier_amplitude(std::span<const double> x, double dt) {
  std::size_t nfft = 1;
  while (nfft < x.size()) nfft <<= 1;
  std::vector<double> re(nfft, 0.0);
  std::vector<double> im(nfft, 0.0);
  for (std::size_t k = 0; k < x.size(); ++k) re[k] = x[k];
  fft_forward(re, im);
  AmplitudeSpectrum out;
  out.df = 1.0 / (static_cast<double>(nfft) * dt);
  out.amplitude.resize(nfft / 2 + 1);
  for (std::size_t k = 0; k < out.amplitude.size(); ++k)
    out.amplitude[k] = std::hypot(re[k], im[k]) * dt;
  return out;
}

}  // namespace velmo
