#include "source/superposition.h"

#include <array>
#include <cmath>
#include <cstring>

namespace velmo {

namespace {

constexpr int NSPLIT = 100;      // impulses per superposed event
constexpr int kTermBlock = 256;  // impulses whose weights superposition_correction holds at once
constexpr int kGroup = 128;      // terms whose phases and values are held at once

// Two lanes of doubles; each lane operation is the scalar IEEE operation, so the
// lanes (real part, imaginary part) are computed exactly as the scalar expressions.
using V2 = double __attribute__((vector_size(16)));

}  // namespace

std::int64_t superposition_term_count(int NSUP) {
  // Counted in 64 bits: the product is formed exactly for any NSUP.
  return NSUP >= 2 ? static_cast<std::int64_t>(NSUP - 1) * NSPLIT : 0;
}

void superposition_weights(int NSUP, std::int64_t j0, std::span<double> WEIGHT) {
  const double rsup = 1.0 / static_cast<double>(NSUP - 1);
  const double rsplit = 1.0 / static_cast<double>(NSPLIT);
  for (std::size_t m = 0; m < WEIGHT.size(); ++m) {
    const double jm1 = static_cast<double>(j0 + static_cast<std::int64_t>(m) - 1);
    WEIGHT[m] = std::exp(-((jm1 * rsup) * rsplit));
  }
}

void start_superposition(int NSUP, std::span<Cplx> CORR, IndexRange range) {
  for (int i = range.begin < 1 ? 1 : range.begin; i < range.end; ++i) CORR[i] = {1.0, 0.0};
  if (range.begin <= 0 && range.end > 0) CORR[0] = {static_cast<double>(NSUP), 0.0};
}

// Term j at angular frequency ω is
//   a = ((j − 1), (j − 1)·(ω·TAU)), a = a / (NSUP − 1), a = a / 100,
//   e = exp(−a) / 100, S = S + e / (1 − e⁻¹) component by component,
// where each division by a real-valued complex divisor multiplies both
// components by the reciprocal of that divisor. The real part of a does not
// depend on ω: its exponential is the weight of the term, computed once for
// every frequency; the cosine and sine are evaluated for every term and
// frequency (sincos gives the bits of cos and sin).
void add_superposition_terms(double TAU, int NSUP, double DW, std::int64_t j0,
                             std::span<const double> WEIGHT, std::span<Cplx> CORR,
                             IndexRange range) {
  const double rsup = 1.0 / static_cast<double>(NSUP - 1);
  const double rsplit = 1.0 / static_cast<double>(NSPLIT);
  const double norm = 1.0 - std::exp(-1.0);
  const V2 vsplit{rsplit, rsplit}, vnorm{norm, norm};
  const int n = static_cast<int>(WEIGHT.size());
  // A group of terms at a time: the phases, then the library calls one after the other,
  // then the sums, which keeps each call free of the arithmetic around it.
  double ph[kGroup], sn[kGroup], cs[kGroup];
  for (int k = range.begin; k < range.end; ++k) {  // index k: ω = k·DW
    const double w = static_cast<double>(k) * DW;
    const double wt = w * TAU;
    V2 S;
    std::memcpy(&S, reinterpret_cast<const double*>(&CORR[k]), sizeof S);
    for (int m0 = 0; m0 < n; m0 += kGroup) {
      const int g = n - m0 < kGroup ? n - m0 : kGroup;
      for (int i = 0; i < g; ++i) {
        const double jm1 = static_cast<double>(j0 + m0 + i - 1);
        ph[i] = -(((jm1 * wt) * rsup) * rsplit);
      }
      for (int i = 0; i < g; ++i) ::sincos(ph[i], &sn[i], &cs[i]);
      for (int i = 0; i < g; ++i) {
        V2 e = V2{cs[i], sn[i]} * WEIGHT[m0 + i];
        e = e * vsplit;
        S = S + e / vnorm;
      }
    }
    std::memcpy(reinterpret_cast<double*>(&CORR[k]), &S, sizeof S);
  }
}

// The terms are taken a block at a time; CORR holds the running sums between
// blocks, so for each frequency the terms are still added in increasing j.
void superposition_correction(double TAU, int NSUP, double DW, Spectrum& CORR) {
  start_superposition(NSUP, CORR, {0, kNhalf});
  const std::int64_t nterm = superposition_term_count(NSUP);
  std::array<double, kTermBlock> weight;
  for (std::int64_t j0 = 1; j0 <= nterm; j0 += kTermBlock) {
    const auto n =
        static_cast<std::size_t>(nterm - j0 + 1 < kTermBlock ? nterm - j0 + 1 : kTermBlock);
    const std::span<double> block(weight.data(), n);
    superposition_weights(NSUP, j0, block);
    add_superposition_terms(TAU, NSUP, DW, j0, block, CORR, {1, kNhalf});
  }
}

}  // namespace velmo
