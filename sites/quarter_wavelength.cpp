/*
 * Finds each frequency's factor on its own by walking down the layers until a quarter period of
 * travel time is used up.
 */
#include "sites/quarter_wavelength.h"

#include <cmath>

namespace velmo {

namespace {

double factor_at(const SiteProfile& p, double f) {
  // Zero would divide by zero in the next line.
  if (f == 0.0) return 1.0;
  double time_left = 1.0 / (4.0 * f);
  double depth = 0.0, mass = 0.0;  // mass: Σ ρ·h
  for (const SoilLayer& l : p.layers) {
    const double t = l.thickness_m / l.vs_m_s;
    // The last layer reached is taken only in part: at 5 Hz the time is 0.05 s, so a 30 m layer at
    // 300 m/s gives 15 m.
    const double h = t < time_left ? l.thickness_m : time_left * l.vs_m_s;
    depth += h;
    mass += l.density_g_cm3 * h;
    time_left -= h / l.vs_m_s;
    if (time_left <= 0.0) break;
  }
  // Time left after the last layer is spent in the half-space, which has no bottom.
  if (time_left > 0.0) {
    const double h = time_left * p.half_space.vs_m_s;
    depth += h;
    mass += p.half_space.density_g_cm3 * h;
  }
  const double velocity = depth * 4.0 * f;  // depth / its travel time
  const double density = mass / depth;
  return std::sqrt(p.half_space.density_g_cm3 * p.half_space.vs_m_s / (density * velocity));
}

}  // namespace

std::vector<double> quarter_wavelength_amplification(const SiteProfile& profile,
                                                     std::span<const double> frequencies) {
  std::vector<double> out;
  out.reserve(frequencies.size());
  for (double f : frequencies) out.push_back(factor_at(profile, f));
  return out;
}

}  // namespace velmo
