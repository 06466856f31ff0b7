#include "source/fault_summation.h"

#include <array>
#include <cmath>

#include "source/coord.h"

namespace velmo {

namespace {

constexpr int kElementBlock =
    128;  // elements whose path terms fault_transfer_function holds at once

}  // namespace

void fault_path_terms(double BETA, double FLEN, double FWID, double HX, double HY, int NL, int NW,
                      double TSHIFT, double R0, double VR, double XS, double YS, double ZS,
                      std::int64_t first, std::span<PathTerm> PATHS) {
  std::int64_t e = first;
  for (PathTerm& p : PATHS) {
    const int i = static_cast<int>(e / NW) + 1;
    const int j = static_cast<int>(e % NW) + 1;
    ++e;
    const double x = -HX + (FLEN / NL) * (i * 1.0 - 0.5);
    const double y = -HY + (FWID / NW) * (j * 1.0 - 0.5);
    const double tr = std::sqrt(x * x + y * y) / VR;
    const double rij = std::sqrt(ZS * ZS + ((XS - x) * (XS - x) + (YS - y) * (YS - y)));
    double t = rij / BETA + tr;
    t = t + TSHIFT;
    p = {t, rij - R0, R0 / rij};
  }
}

void fault_quality_factors(double DW, double Q0, double QN, HalfSpectrum& Q) {
  Q[0] = 0.0;
  for (int k = 2; k <= kNhalf; ++k) {
    const double w = static_cast<double>(k - 1) * DW;
    const double f = w / 2.0 / PI;
    Q[k - 1] = std::pow(f, QN) * Q0;
  }
}

// For each element and frequency k ≥ 2:
//   ω = (k − 1)·DW, e = exp(−i·ω·t), a = exp(−((((Rij − R0)·ω)/2)/Q)/BETA),
//   GSUM(k) = a·((R0/Rij)·e) + GSUM(k) component by component.
// exp(−i·ω·t) = exp(−(0·ω·t))·(cos(−(1·ω·t)), sin(−(1·ω·t))). The modulus is
// exp(±0) = 1 exactly whenever ω·t is finite; when it is not, the cosine and sine
// are NaN already, so the product is left out (sincos gives the bits of cos and sin).
void add_fault_terms(std::span<const PathTerm> PATHS, double BETA, double DW, const HalfSpectrum& Q,
                     std::span<Cplx> GSUM, IndexRange range) {
  const PathTerm* el = PATHS.data();
  const int n = static_cast<int>(PATHS.size());
  for (int k = range.begin; k < range.end; ++k) {  // index k: ω = k·DW
    const double w = static_cast<double>(k) * DW;
    const double q = Q[k];
    Cplx g = GSUM[k];
    for (int m = 0; m < n; ++m) {
      const PathTerm& E = el[m];
      double s, c;
      ::sincos(-(1.0 * w * E.t), &s, &c);
      const double a = std::exp(-(((E.rel * w) / 2.0) / q) / BETA);
      g.re = a * (E.scale * c) + g.re;
      g.im = a * (E.scale * s) + g.im;
    }
    GSUM[k] = g;
  }
}

void add_fault_terms_at_zero(std::span<const PathTerm> PATHS, std::span<Cplx> GSUM) {
  for (const PathTerm& p : PATHS) {
    GSUM[0].re = p.scale + GSUM[0].re;  // R0 / Rij
    GSUM[0].im = GSUM[0].im + 0.0;
  }
}

// The elements are taken a block at a time, all frequencies for each block; GSUM
// holds the running sums between blocks, so for each frequency the elements are
// still added in the order i outer, j inner, and every term is the same.
void fault_transfer_function(double BETA, double HLON, double HLAT, double HDEP, double FLEN,
                             double FWID, double HX, double HY, double STRIKE, double DIP, int NL,
                             int NW, double TSHIFT, double DW, double R0, double VR, double SLON,
                             double SLAT, double SDEP, Spectrum& GSUM, double Q0, double QN) {
  for (int k = 1; k <= kNhalf; ++k) GSUM[k - 1] = {0.0, 0.0};

  double XS = 0.0, YS = 0.0, ZS = 0.0;
  to_fault_frame(HLON, HLAT, HDEP, STRIKE, DIP, SLON, SLAT, SDEP, XS, YS, ZS);
  if (NL < 1 || NW < 1) return;

  HalfSpectrum Q;
  fault_quality_factors(DW, Q0, QN, Q);
  std::array<PathTerm, kElementBlock> el;
  const std::int64_t count = static_cast<std::int64_t>(NL) * NW;
  for (std::int64_t e0 = 0; e0 < count; e0 += kElementBlock) {
    const auto n =
        static_cast<std::size_t>(count - e0 < kElementBlock ? count - e0 : kElementBlock);
    const std::span<PathTerm> block(el.data(), n);
    fault_path_terms(BETA, FLEN, FWID, HX, HY, NL, NW, TSHIFT, R0, VR, XS, YS, ZS, e0, block);
    add_fault_terms(block, BETA, DW, Q, GSUM, {1, kNhalf});
    add_fault_terms_at_zero(block, GSUM);
  }
}

}  // namespace velmo
