#include "sites/sh_transfer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "core/grid.h"

namespace velmo {

namespace {

using Complex = std::complex<double>;

Complex complex_velocity(const SoilLayer& l) {
  return l.vs_m_s * std::sqrt(Complex(1.0, 2.0 * l.damping));
}

double factor_at(const SiteProfile& p, double f) {
  if (f == 0.0) return 1.0;
  const double omega = 2.0 * std::numbers::pi * f;
  Complex a(1.0, 0.0), b(1.0, 0.0);  // at the top of the current layer
  double log_scale = 0.0;            // a and b are exp(log_scale) times these
  for (std::size_t m = 0; m < p.layers.size(); ++m) {
    const SoilLayer& l = p.layers[m];
    const SoilLayer& below = m + 1 < p.layers.size() ? p.layers[m + 1] : p.half_space;
    const Complex v = complex_velocity(l);
    const Complex alpha = (l.density_g_cm3 * v) / (below.density_g_cm3 * complex_velocity(below));
    // e^{ik*h} = e^{g}·u with |u| = 1 and g ≥ 0 (the wave damped upward grows downward):
    // the pair is carried divided by e^{g}, which goes to the scale.
    const Complex ikh = Complex(0.0, 1.0) * (omega / v) * l.thickness_m;
    const double g = ikh.real();
    const Complex u = std::exp(Complex(0.0, ikh.imag()));
    const Complex up = a * u, down = b / u * std::exp(-2.0 * g);
    log_scale += g;
    a = 0.5 * (up * (1.0 + alpha) + down * (1.0 - alpha));
    b = 0.5 * (up * (1.0 - alpha) + down * (1.0 + alpha));
    // Thick, damped layers make the waves grow by many orders down the profile: the
    // pair is kept near 1 and its scale counted apart (a factor below the smallest
    // double is 0, never NaN).
    const double norm = std::max(std::abs(a), std::abs(b));
    if (norm > 1e100 || (norm < 1e-100 && norm > 0.0)) {
      a /= norm, b /= norm;
      log_scale += std::log(norm);
    }
  }
  return std::exp(-log_scale) / std::abs(a);
}

}  // namespace

std::vector<double> sh_amplification(const SiteProfile& profile, std::span<const double> frequencies) {
  std::vector<double> out;
  out.reserve(frequencies.size());
  for (double f : frequencies) out.push_back(factor_at(profile, f));
  return out;
}

std::vector<double> grid_frequencies() {
  std::vector<double> f(kNhalf);
  for (int k = 0; k < kNhalf; ++k) f[k] = static_cast<double>(k) * DF;
  return f;
}

}  // namespace velmo
