// The superposition correction and the fault summation written as plain loops,
// term by term in the order of their definition (frequency innermost, every
// factor recomputed where it is used). The library's blocked forms must agree
// with these to the last bit.
#pragma once

#include <cmath>
#include <cstring>

#include "core/complex.h"
#include "core/grid.h"
#include "source/coord.h"

namespace velmo::literal {

// Index of the first element whose components differ in any bit, or −1. Two
// NaNs count as equal: the sign a NaN ends up with depends on the order the
// compiler gives the operands of a product, not on the arithmetic.
inline int first_difference(const Spectrum& a, const Spectrum& b) {
  auto same = [](double x, double y) {
    return std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y));
  };
  for (int i = 0; i < kNfft; ++i) {
    if (!same(a[i].re, b[i].re) || !same(a[i].im, b[i].im)) return i;
  }
  return -1;
}

// Quotient by the complex number (d, 0): both components times 1/d.
inline Cplx div_real(Cplx a, double d) {
  const double r = 1.0 / d;
  return {a.re * r, a.im * r};
}

inline void superposition_correction(double TAU, int NSUP, double DW, Spectrum& CORR) {
  const int NSPLIT = 100;
  for (int k = 2; k <= kNhalf; ++k) {
    const double w = static_cast<double>(k - 1) * DW;
    Cplx S{1.0, 0.0};
    if (NSUP >= 2) {
      for (int j = 1; j <= (NSUP - 1) * NSPLIT; ++j) {
        Cplx b{CI.re * w, CI.im * w};  // (0, 1)·ω
        b = {b.re * TAU, b.im * TAU};  // ·TAU
        b.re = b.re + 1.0;             // + 1
        const double jm1 = static_cast<double>(j - 1);
        Cplx a{jm1 * b.re, jm1 * b.im};
        a = div_real(a, static_cast<double>(NSUP - 1));
        a = div_real(a, 100.0);
        Cplx e = cexp({-a.re, -a.im});
        e = div_real(e, 100.0);
        S.re = S.re + e.re / (1.0 - std::exp(-1.0));
        S.im = S.im + e.im / (1.0 - std::exp(-1.0));
      }
    }
    CORR[k - 1] = S;
  }
  CORR[0] = {static_cast<double>(NSUP), 0.0};
}

inline void fault_transfer_function(double BETA, double HLON, double HLAT, double HDEP, double FLEN,
                                    double FWID, double HX, double HY, double STRIKE, double DIP,
                                    int NL, int NW, double TSHIFT, double DW, double R0, double VR,
                                    double SLON, double SLAT, double SDEP, Spectrum& GSUM,
                                    double Q0, double QN) {
  for (int k = 1; k <= kNhalf; ++k) GSUM[k - 1] = {0.0, 0.0};
  double XS = 0.0, YS = 0.0, ZS = 0.0;
  to_fault_frame(HLON, HLAT, HDEP, STRIKE, DIP, SLON, SLAT, SDEP, XS, YS, ZS);
  for (int i = 1; i <= NL; ++i) {
    for (int j = 1; j <= NW; ++j) {
      const double x = -HX + (FLEN / NL) * (i * 1.0 - 0.5);
      const double y = -HY + (FWID / NW) * (j * 1.0 - 0.5);
      const double tr = std::sqrt(x * x + y * y) / VR;
      const double Rij = std::sqrt(ZS * ZS + ((XS - x) * (XS - x) + (YS - y) * (YS - y)));
      double t = Rij / BETA + tr;
      t = t + TSHIFT;
      for (int k = 2; k <= kNhalf; ++k) {
        const double w = static_cast<double>(k - 1) * DW;
        const double f = w / 2.0 / PI;
        const double Q = std::pow(f, QN) * Q0;
        const Cplx e = delay_factor(w, t);
        const double a = std::exp(-((((Rij - R0) * w) / 2.0) / Q) / BETA);
        GSUM[k - 1].re = a * ((R0 / Rij) * e.re) + GSUM[k - 1].re;
        GSUM[k - 1].im = a * ((R0 / Rij) * e.im) + GSUM[k - 1].im;
      }
      GSUM[0].re = R0 / Rij + GSUM[0].re;
      GSUM[0].im = GSUM[0].im + 0.0;
    }
  }
}

}  // namespace velmo::literal
