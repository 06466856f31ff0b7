#include "sites/sh_transfer.h"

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
  for (std::size_t m = 0; m < p.layers.size(); ++m) {
    const SoilLayer& l = p.layers[m];
    const SoilLayer& below = m + 1 < p.layers.size() ? p.layers[m + 1] : p.half_space;
    const Complex v = complex_velocity(l);
    const Complex alpha = (l.density_g_cm3 * v) / (below.density_g_cm3 * complex_velocity(below));
    const Complex phase = std::exp(Complex(0.0, 1.0) * (omega / v) * l.thickness_m);
    const Complex up = a * phase, down = b / phase;
    a = 0.5 * (up * (1.0 + alpha) + down * (1.0 - alpha));
    b = 0.5 * (up * (1.0 - alpha) + down * (1.0 + alpha));
  }
  return 1.0 / std::abs(a);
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
