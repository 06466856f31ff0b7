// The quarter-wavelength amplification of a soil profile (Joyner, Warrick & Fumal
// 1981; Boore 2003): at frequency f, the depth z(f) whose vertical travel time is
// 1/(4f), and the factor √(ρ_h·Vs_h / (ρ̄·V̄)) with V̄ = z / travel time and ρ̄ the
// thickness-weighted density above z(f) (ρ_h, Vs_h those of the half-space; z(f) may
// reach into it). No damping is applied (the factor is the impedance contrast alone).
// It is 1 at 0 Hz. Frequencies in Hz.
#pragma once

#include <span>
#include <vector>

#include "sites/site_profile.h"

namespace velmo {

std::vector<double> quarter_wavelength_amplification(const SiteProfile& profile,
                                                     std::span<const double> frequencies);

}  // namespace velmo
