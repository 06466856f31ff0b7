#include "source/source_spectrum.h"

#include <cmath>

namespace velmo {

void source_spectrum(double EM0, double FC, double R0, double RHO, double BETA, double TW,
                     HalfSpectrum& ACCSP, double Q0, double QN, double SFAC) {
  constexpr double RTP = static_cast<double>(0.63f);      // average S-wave radiation coefficient
  constexpr double FSURF = 2.0;                           // free-surface amplification
  constexpr double FMAX = 6.0;                            // high-frequency cut-off, Hz
  constexpr double PCUT = 1.0;                            // exponent of the cut-off
  constexpr double SCL20 = static_cast<double>(1.0E20f);  // unit conversion to cm·s
  static_assert(RTP == 0.62999999523162841796875);
  static_assert(SCL20 == 100000002004087734272.0);

  // This routine's own frequency step, formed from TW (not the run's DF, which
  // is formed from DW and differs in the last bit).
  const double DF = 1.0 / TW;

  // The source level does not depend on frequency; its operations run in this order.
  double c = RTP * FSURF;
  c = c * SFAC;
  c = c / 4.0;
  c = c / PI;
  c = c / RHO;
  c = c / ((BETA * BETA) * BETA);
  c = c * EM0;

  for (int k = 2; k <= kNhalf; ++k) {
    const double f = static_cast<double>(k - 1) * DF;
    const double w = (PI * 2.0) * f;
    const double Q = std::pow(f, QN) * Q0;
    double S = c / ((f / FC) * (f / FC) + 1.0);
    S = S / (std::pow(f / FMAX, PCUT) + 1.0);
    const double D = std::exp(-(((w * R0) / 2.0) / Q) / BETA) * S / R0 / SCL20;
    const double V = w * D;
    const double A = w * V;
    ACCSP[k - 1] = A;
  }
  ACCSP[0] = 0.0;
}

}  // namespace velmo
