/*
 * Smooths a spectrum at given centres, builds a list of centres and combines two components.
 * konno_ohmachi pushes one value per centre, NaN where unresolved, so its result stays aligned
 * with the centres by index; effective_amplitude pairs its inputs by index and needs both on the
 * same frequencies.
 */
#include "report/konno_ohmachi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace velmo {

std::vector<double> konno_ohmachi(const AmplitudeSpectrum& spectrum,
                                  std::span<const double> centres, double b) {
  const std::size_t n = spectrum.amplitude.size();
  const double lobe = std::pow(10.0, std::numbers::pi / b);  // fc/lobe to fc·lobe
  std::vector<double> out;
  out.reserve(centres.size());
  for (double fc : centres) {
    // The bins strictly inside the main lobe, k ≥ 1.
    const double lo = fc / lobe / spectrum.df, hi = fc * lobe / spectrum.df;
    // With lo = 10 the first bin is 11; with hi = 14 the last is 13. Bin 0 is left out because
    // log10(0) is not finite.
    const std::size_t k0 = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(lo)) + 1);
    const std::size_t k1 = std::min<std::size_t>(
        n, static_cast<std::size_t>(std::max(0.0, std::ceil(hi))));  // one past the last
    const double last = spectrum.df * static_cast<double>(n - 1);
    // Adding 3 to k0, rather than subtracting, avoids unsigned wrap-around when k1 is below k0.
    // The 1e-9 tolerances keep a centre that meets an end of the grid up to rounding.
    if (!(spectrum.df > 0.0) || k1 < k0 + 3 || fc < spectrum.df * (1.0 - 1e-9) ||
        fc > last * (1.0 + 1e-9)) {
      out.push_back(std::numeric_limits<double>::quiet_NaN());
      continue;
    }
    const double log_fc = std::log10(fc);
    double sum = 0.0, weights = 0.0;
    for (std::size_t k = k0; k < k1; ++k) {
      const double x = b * (std::log10(static_cast<double>(k) * spectrum.df) - log_fc);
      // Stays 1 near the centre, where sin(x)/x would become 0/0.
      double w = 1.0;
      if (std::fabs(x) >= std::numbers::pi) continue;  // on the lobe's edge
      if (std::fabs(x) > 1e-6) {
        const double r = std::sin(x) / x;
        w = (r * r) * (r * r);
      }
      sum += w * spectrum.amplitude[k];
      weights += w;
    }
    out.push_back(sum / weights);
  }
  return out;
}

std::vector<double> smoothing_frequencies(double highest) {
  std::vector<double> f;
  for (int i = 0;; ++i) {
    // Computed from i so that rounding does not build up: i = 0 gives 0.01 Hz, i = 40 gives 0.1
    // Hz.
    const double v = std::pow(10.0, -2.0 + i / 40.0);
    if (v > highest * (1.0 + 1e-9)) break;
    f.push_back(v);
  }
  return f;
}

std::vector<double> effective_amplitude(std::span<const double> a1, std::span<const double> a2) {
  // The shorter input sets the length.
  std::vector<double> out(std::min(a1.size(), a2.size()));
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = std::sqrt((a1[i] * a1[i] + a2[i] * a2[i]) / 2.0);
  return out;
}

}  // namespace velmo
