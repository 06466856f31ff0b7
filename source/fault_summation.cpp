#include "source/fault_summation.h"

#include <array>
#include <cmath>

#include "source/coord.h"

namespace velmo {

namespace {

constexpr int kElementBlock = 128;  // elements whose path terms are held at once

// The path terms of one element, each formed as in the sum below.
struct Element {
  double t;      // delay: travel time + rupture time + TSHIFT
  double rel;    // Rij − R0
  double scale;  // R0 / Rij
};

}  // namespace

// For every element (i outer, j inner) and frequency k ≥ 2:
//   ω = (k − 1)·DW, f = ω/2/π, Q = f^QN·Q0, e = exp(−i·ω·t),
//   a = exp(−((((Rij − R0)·ω)/2)/Q)/BETA),
//   GSUM(k) = a·((R0/Rij)·e) + GSUM(k) component by component,
// and GSUM(1) = R0/Rij + GSUM(1). The loops run with the frequency outside and
// the elements inside, a block of elements at a time; GSUM holds the running sums
// between blocks, so for each frequency the elements are still added in the
// order i outer, j inner, and every term is the same.
void SUM2(double BETA, double HLON, double HLAT, double HDEP, double FLEN, double FWID, double HX,
          double HY, double STRIKE, double DIP, int NL, int NW, double TSHIFT, double DW, double R0,
          double VR, double SLON, double SLAT, double SDEP, Spectrum& GSUM, double Q0, double QN) {
  for (int k = 1; k <= kNhalf; ++k) GSUM[k - 1] = {0.0, 0.0};

  double XS = 0.0, YS = 0.0, ZS = 0.0;
  COORD(HLON, HLAT, HDEP, STRIKE, DIP, SLON, SLAT, SDEP, XS, YS, ZS);

  std::array<Element, kElementBlock> el;
  int i = 1, j = 1;  // next element to take into a block
  while (NL >= 1 && NW >= 1 && i <= NL) {
    int n = 0;
    for (; n < kElementBlock && i <= NL; ++n) {
      const double x = -HX + (FLEN / NL) * (i * 1.0 - 0.5);
      const double y = -HY + (FWID / NW) * (j * 1.0 - 0.5);
      const double tr = std::sqrt(x * x + y * y) / VR;
      const double rij = std::sqrt(ZS * ZS + ((XS - x) * (XS - x) + (YS - y) * (YS - y)));
      double t = rij / BETA + tr;
      t = t + TSHIFT;
      el[n] = {t, rij - R0, R0 / rij};
      if (++j > NW) {
        j = 1;
        ++i;
      }
    }

    for (int k = 2; k <= kNhalf; ++k) {
      const double w = static_cast<double>(k - 1) * DW;
      const double f = w / 2.0 / PI;
      const double Q = std::pow(f, QN) * Q0;
      Cplx g = GSUM[k - 1];
      for (int m = 0; m < n; ++m) {
        const Element& E = el[m];
        // exp(−i·ω·t) = exp(−(0·ω·t))·(cos(−(1·ω·t)), sin(−(1·ω·t))). The modulus is
        // exp(±0) = 1 exactly whenever ω·t is finite; when it is not, the cosine and
        // sine are NaN already, so the product is left out.
        const double ph = -(1.0 * w * E.t);
        const Cplx e{std::cos(ph), std::sin(ph)};
        const double a = std::exp(-(((E.rel * w) / 2.0) / Q) / BETA);
        g.re = a * (E.scale * e.re) + g.re;
        g.im = a * (E.scale * e.im) + g.im;
      }
      GSUM[k - 1] = g;
    }
    for (int m = 0; m < n; ++m) {
      GSUM[0].re = el[m].scale + GSUM[0].re;  // R0 / Rij
      GSUM[0].im = GSUM[0].im + 0.0;
    }
  }
}

}  // namespace velmo
