// The fast kernels (run/fast_kernels.h) written once over the lanes of an instruction
// set: `L` gives the vector type V of L::kWidth doubles (double itself for one lane) and
// the vector library's sincos and exp on it. Included by one file per set.
#pragma once

#include <sleef.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "run/fast_kernels.h"

namespace velmo::fast {

template <typename L>
typename L::V load(const double* p) {
  typename L::V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename L>
void store(double* p, typename L::V v) {
  std::memcpy(p, &v, sizeof v);
}

template <typename L>
typename L::V broadcast(double x) {
  alignas(32) double lanes[L::kWidth];
  std::fill(lanes, lanes + L::kWidth, x);
  return load<L>(lanes);
}

template <typename L>
double lane_sum(typename L::V v) {
  alignas(32) double lanes[L::kWidth];
  store<L>(lanes, v);
  double s = 0.0;
  for (double x : lanes) s += x;
  return s;
}

// A piece of at most kPiece elements at a time: for each element its phase at range.begin
// and its rotation by one frequency step, both by sincos, then every frequency of the
// range over all the elements of the piece in vector lanes (padding lanes weigh 0).
template <typename L>
void fault_terms(std::span<const PathTerm> PATHS, double BETA, double DW, const HalfSpectrum& Q,
                 std::span<Cplx> GSUM, IndexRange range) {
  using V = typename L::V;
  constexpr int W = L::kWidth;
  constexpr int kPiece = 256;
  alignas(32) double c[kPiece], s[kPiece], rc[kPiece], rs[kPiece], rel[kPiece], sc[kPiece];
  const double w0 = static_cast<double>(range.begin) * DW;
  for (std::size_t p0 = 0; p0 < PATHS.size(); p0 += kPiece) {
    const int n = static_cast<int>(std::min<std::size_t>(kPiece, PATHS.size() - p0));
    const int nv = (n + W - 1) / W * W;
    for (int m = 0; m < nv; ++m) {
      const PathTerm e = m < n ? PATHS[p0 + m] : PathTerm{0.0, 0.0, 0.0};
      c[m] = -(w0 * e.t);  // the phase, then its sine and cosine
      rc[m] = -(DW * e.t);
      rel[m] = e.rel;
      sc[m] = e.scale;
    }
    for (int m = 0; m < nv; m += W) {
      V sn, cs;
      L::sincos(load<L>(c + m), sn, cs);
      store<L>(c + m, cs);
      store<L>(s + m, sn);
      L::sincos(load<L>(rc + m), sn, cs);
      store<L>(rc + m, cs);
      store<L>(rs + m, sn);
    }
    for (int k = range.begin; k < range.end; ++k) {
      const double w = static_cast<double>(k) * DW;
      const V f = broadcast<L>(-(((w / 2.0) / Q[k]) / BETA));
      V re = broadcast<L>(0.0), im = re;
      for (int m = 0; m < nv; m += W) {
        const V cm = load<L>(c + m), sm = load<L>(s + m);
        const V a = L::exp(load<L>(rel + m) * f) * load<L>(sc + m);
        re += a * cm;
        im += a * sm;
        const V rcm = load<L>(rc + m), rsm = load<L>(rs + m);
        store<L>(c + m, cm * rcm - sm * rsm);
        store<L>(s + m, cm * rsm + sm * rcm);
      }
      GSUM[k].re += lane_sum<L>(re);
      GSUM[k].im += lane_sum<L>(im);
    }
  }
}

// add_superposition_terms's sums, L::kWidth frequencies at a time: term j's phase is
// (j − 1)·θ with θ = −(ωTAU/(NSUP − 1))/100, started at j0 with sincos and carried to the
// next term by the rotation exp(iθ).
template <typename L>
void superposition_terms(double TAU, int NSUP, double DW, std::int64_t j0,
                         std::span<const double> WEIGHT, std::span<Cplx> CORR, IndexRange range) {
  using V = typename L::V;
  constexpr int W = L::kWidth;
  const double rsup = 1.0 / static_cast<double>(NSUP - 1);
  const double rsplit = 1.0 / 100.0;
  const double scale = rsplit / (1.0 - std::exp(-1.0));
  const double first = static_cast<double>(j0 - 1);
  for (int k0 = range.begin; k0 < range.end; k0 += W) {
    alignas(32) double step[W], start[W], re[W], im[W];
    for (int i = 0; i < W; ++i) {
      const int k = std::min(k0 + i, range.end - 1);  // a lane past the range repeats the last
      const double theta = -(((static_cast<double>(k) * DW * TAU) * rsup) * rsplit);
      step[i] = theta;
      start[i] = first * theta;
    }
    V c, s, rc, rs;
    L::sincos(load<L>(start), s, c);
    L::sincos(load<L>(step), rs, rc);
    V sre = broadcast<L>(0.0), sim = sre;
    for (const double wj : WEIGHT) {
      const V w = broadcast<L>(wj);
      sre += w * c;
      sim += w * s;
      const V nc = c * rc - s * rs;
      s = c * rs + s * rc;
      c = nc;
    }
    store<L>(re, sre);
    store<L>(im, sim);
    for (int i = 0; i < W && k0 + i < range.end; ++i) {
      CORR[k0 + i].re += re[i] * scale;
      CORR[k0 + i].im += im[i] * scale;
    }
  }
}

template <typename L>
constexpr FastKernels kernels_of(std::string_view name) {
  return {name, &fault_terms<L>, &superposition_terms<L>};
}

}  // namespace velmo::fast
