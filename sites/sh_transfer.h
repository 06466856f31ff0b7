// The linear amplification of a soil profile for vertically incident SH waves.
//
// The Thomson–Haskell propagator: in each layer the up- and down-going waves
// A·e^{i(ωt + k*z)} and B·e^{i(ωt − k*z)} with the complex wavenumber k* = ω/V*,
// V* = Vs·√(1 + 2iξ) (ξ the layer's damping ratio, the complex shear modulus
// ρVs²(1 + 2iξ)); at the free surface A = B; across each interface displacement and
// stress are continuous. The factor is |surface motion / outcrop motion of the
// half-space| = |A₁ / A_N| (the outcrop is twice the incident wave, the surface
// A₁ + B₁ = 2A₁). It is 1 at 0 Hz. Frequencies in Hz.
#pragma once

#include <span>
#include <vector>

#include "sites/site_profile.h"

namespace velmo {

// The factor at each of `frequencies`.
std::vector<double> sh_amplification(const SiteProfile& profile, std::span<const double> frequencies);

// The frequencies of the synthesis's grid: k·DF for k = 0 … 16384 (core/grid.h).
std::vector<double> grid_frequencies();

}  // namespace velmo
