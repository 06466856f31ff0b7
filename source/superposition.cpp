#include "source/superposition.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace velmo {

namespace {

constexpr int NSPLIT = 100;      // impulses per superposed event
constexpr int kTermBlock = 256;  // impulses whose weights are held at once

}  // namespace

// Term j of the sum (j = 1..(NSUP − 1)·NSPLIT) at angular frequency ω is
//   a = ((j − 1), (j − 1)·(ω·TAU)), a = a / (NSUP − 1), a = a / 100,
//   e = exp(−a) / 100, S = S + e / (1 − e⁻¹) component by component,
// where each division by a real-valued complex divisor multiplies both
// components by the reciprocal of that divisor. The real part of a does not
// depend on ω, so its exponential is computed once per term for all
// frequencies, a block of terms at a time; the cosine and sine are evaluated
// for every term and frequency. CORR holds the running sums between blocks, so
// for each frequency the terms are still added in increasing j.
void SUM1(double TAU, int NSUP, double DW, Spectrum& CORR) {
  for (int k = 2; k <= kNhalf; ++k) CORR[k - 1] = {1.0, 0.0};

  if (NSUP >= 2) {
    const double rsup = 1.0 / static_cast<double>(NSUP - 1);
    const double rsplit = 1.0 / static_cast<double>(NSPLIT);
    const double norm = 1.0 - std::exp(-1.0);
    // Counted in 64 bits: the product is formed exactly for any NSUP.
    const std::int64_t nterm = static_cast<std::int64_t>(NSUP - 1) * NSPLIT;

    std::array<double, kTermBlock> weight;
    for (std::int64_t j0 = 1; j0 <= nterm; j0 += kTermBlock) {
      const int n = static_cast<int>(nterm - j0 + 1 < kTermBlock ? nterm - j0 + 1 : kTermBlock);
      for (int m = 0; m < n; ++m) {
        const double jm1 = static_cast<double>(j0 + m - 1);
        weight[m] = std::exp(-((jm1 * rsup) * rsplit));
      }
      for (int k = 2; k <= kNhalf; ++k) {
        const double w = static_cast<double>(k - 1) * DW;
        const double wt = w * TAU;
        Cplx S = CORR[k - 1];
        for (int m = 0; m < n; ++m) {
          const double jm1 = static_cast<double>(j0 + m - 1);
          const double ph = -(((jm1 * wt) * rsup) * rsplit);
          Cplx e{weight[m] * std::cos(ph), weight[m] * std::sin(ph)};
          e.re = e.re * rsplit;
          e.im = e.im * rsplit;
          S.re = S.re + e.re / norm;
          S.im = S.im + e.im / norm;
        }
        CORR[k - 1] = S;
      }
    }
  }
  CORR[0] = {static_cast<double>(NSUP), 0.0};
}

}  // namespace velmo
