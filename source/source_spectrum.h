// Acceleration amplitude spectrum of one fault element at a reference distance.
//
// Conventions. Units: moment in dyne·cm, density in g/cm³, velocity in km/s,
// distance in km; the result is an acceleration amplitude in cm/s (cm/s² per Hz).
// ACCSP is the caller's half spectrum: element k (0-based) holds frequency k/TW,
// element 0 is zero frequency and is set to 0.0. Ranges of elements are half-open,
// [first, last), 0-based.
//
// Kernels. SourceSpectrumTables holds what does not depend on the element: for the
// frequency step 1/TW each element's frequency, ω and cut-off divisor, and for a medium
// (R0, BETA, Q0, QN) each element's attenuation, filled by ranges with fill(), so that a
// caller may fill it on several threads. spectrum() then writes a range of ACCSP for
// one element's source level and corner frequency. source_spectrum runs them over the
// whole array, keeping no state; every operation and its order is that of the one loop.
#pragma once

#include "core/grid.h"

namespace velmo {

class SourceSpectrumTables {
 public:
  // The frequency tables for the step 1/TW (formed from TW, not the run's DF, which is
  // formed from DW and differs in the last bit).
  explicit SourceSpectrumTables(double TW);

  // Sets the medium. Returns true when the attenuation held is not that of (R0, BETA,
  // Q0, QN): fill() must then be called over every element before spectrum().
  bool medium(double R0, double BETA, double Q0, double QN);
  // The attenuation exp(−(((ω·R0)/2)/Q)/BETA), Q = f^QN·Q0, of elements [first, last).
  void fill(int first, int last);

  // The source level of an element: radiation coefficient, free-surface factor, site
  // factor and moment over 4π·RHO·BETA³, in that order of operations.
  static double level(double EM0, double RHO, double BETA, double SFAC);
  // ACCSP over elements [first, last) for source level c and corner frequency FC.
  void spectrum(double c, double FC, HalfSpectrum& ACCSP, int first, int last) const;

 private:
  HalfSpectrum F_{}, W_{}, CUT_{};  // f, (PI·2.0)·f, (f/FMAX)^PCUT + 1.0
  HalfSpectrum ATT_{};              // the medium's attenuation
  bool medium_held_ = false;
  double R0_ = 0.0, BETA_ = 0.0, Q0_ = 0.0, QN_ = 0.0;
};

// Omega-squared element spectrum with radiation coefficient, free-surface factor,
// a 6 Hz cut-off, spreading and attenuation exp(−πfR0/(Qβ)), Q = Q0·f^QN, all
// scaled by the site factor SFAC.
void source_spectrum(double EM0, double FC, double R0, double RHO, double BETA, double TW,
                     HalfSpectrum& ACCSP, double Q0, double QN, double SFAC);

}  // namespace velmo
