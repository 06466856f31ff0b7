// Values a user most likely mistyped: possible for the fixed-column files, but not for
// an earthquake. `velmo run` says each as one warning line (and in run.json's
// `warnings`); with --strict each is a refusal. The run itself does not change.
//
// Each is a ScenarioProblem at the value's key and line (the scenario's units: km,
// km/s, dyne·cm, s, degrees):
//   - an area's start_depth deeper than kDeepestSourceKm, a shear_velocity or a
//     rupture_velocity above kFastestVelocityKmS: given in metres;
//   - a moment (the areas' sum) of a magnitude Mw = 2/3 log10(M0) − 10.7 below 3 or
//     above 9.5: N·m given as dyne·cm, or the reverse;
//   - an area whose upper edge, start_depth − (width − start_up_dip)·sin(dip), lies
//     above the ground;
//   - a dip outside 0–90°, a negative rise_time;
//   - a site farther than kFarthestSiteKm from the nearest area's epicentre (its
//     rupture start point, on the sphere), where the run's
//     flat-earth coordinates no longer hold (said as longitude and latitude swapped
//     when the swapped pair is within that distance);
//   - a site (within that distance) whose motion arrives after the end of the record
//     (TW, 327.68 s): the earliest arrival, the areas' earliest start_time plus the
//     distance at the shear velocity.
#pragma once

#include <vector>

#include "scenario/scenario.h"

namespace velmo {

inline constexpr double kDeepestSourceKm = 700.0;
inline constexpr double kFastestVelocityKmS = 20.0;
inline constexpr double kFarthestSiteKm = 300.0;
inline constexpr double kLowestMagnitude = 3.0;
inline constexpr double kHighestMagnitude = 9.5;

// The warnings of a scenario read without problems, in file order (areas, then sites).
std::vector<ScenarioProblem> value_warnings(const Scenario& s);

}  // namespace velmo
