// The generic soil-and-rock profile of a Vs30.
//
// The generic rock profile of Boore & Joyner (1997, BSSA 87(2), "Site amplifications
// for generic rock sites"): Vs(z) in km/s at depth z in km,
//   z ≤ 0.001          0.245
//   0.001 < z ≤ 0.03   2.206 z^0.272
//   0.03 < z ≤ 0.19    3.542 z^0.407
//   0.19 < z ≤ 4       2.505 z^0.199
//   4 < z ≤ 8          2.927 z^0.086
// over a half-space of 3.5 km/s (its Vs30, computed here, is about 618 m/s).
// Scaled to a target Vs30 V: the velocities of the top 30 m are multiplied by
// r = V / Vs30 of the profile, so the scaled profile's Vs30 is V exactly; below 30 m
// the factor goes from r to 1 linearly in log depth at 1 km, and deeper the profile is
// unchanged. Layers: 0–1 m, then 80 layers of thicknesses growing geometrically to
// 8 km (30 m and 1 km are layer boundaries), each with the travel-time average of
// Vs(z) over its depth. Density ρ = 1.8 + 0.25·Vs (g/cm³, Vs km/s; at most 2.8), and
// damping from Qs = 50·Vs (Vs in km/s, Olsen, Day & Bradley 2003), ξ = 1/(2 Qs);
// both are this program's choice, not part of the published profile.
#pragma once

#include <string>

#include "sites/site_profile.h"

namespace velmo {

inline constexpr double kGenericLowestVs30 = 150.0, kGenericHighestVs30 = 1500.0;  // m/s

// "" when a generic profile is made for `vs30` (m/s), else why not.
std::string generic_vs30_problem(double vs30);

// Boore & Joyner's generic rock velocity at `depth_m`, m/s.
double generic_rock_velocity(double depth_m);

// The profile for `vs30` (m/s); `vs30` must pass generic_vs30_problem.
SiteProfile generic_profile(double vs30);

}  // namespace velmo
