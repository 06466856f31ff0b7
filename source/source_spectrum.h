// Acceleration amplitude spectrum of one fault element at a reference distance.
//
// Conventions. Units: moment in dyne·cm, density in g/cm³, velocity in km/s,
// distance in km; the result is an acceleration amplitude in cm/s (cm/s² per Hz).
// ACCSP is the caller's half spectrum: element k (at [k − 1]) holds frequency
// (k − 1)/TW, element 1 is zero frequency and is set to 0.0. The routine writes
// every element of ACCSP and nothing else; it keeps no state.
#pragma once

#include "core/grid.h"

namespace velmo {

// Omega-squared element spectrum with radiation coefficient, free-surface factor,
// a 6 Hz cut-off, spreading and attenuation exp(−πfR0/(Qβ)), Q = Q0·f^QN, all
// scaled by the site factor SFAC.
void source_spectrum(double EM0, double FC, double R0, double RHO, double BETA, double TW,
                     HalfSpectrum& ACCSP, double Q0, double QN, double SFAC);

}  // namespace velmo
