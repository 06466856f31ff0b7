// The passes of the transform for one vector type V: double (one butterfly at a time)
// or a GCC vector of 2 or 4 doubles (that many independent butterflies at once, one in
// each lane). Every operation on V is the lane-wise IEEE operation, so a lane computes
// exactly what the scalar expression computes; products are never fused with sums
// (-ffp-contract=off, and the expressions keep their components apart).
//
// Included only by fft_scalar.cpp, fft_sse2.cpp and fft_avx2.cpp, each compiled for its
// instruction set. Everything here has internal linkage, so each of those files has a
// copy of its own, and for the same reason nothing here calls an inline function of the
// standard library: no code compiled for one set can stand in for another's.
#pragma once

#include <cstring>

#include "core/complex.h"
#include "core/grid.h"
#include "spectral/fft.h"
#include "spectral/fft_kernels.h"
#include "spectral/fft_tables.h"

namespace velmo {
namespace {

using V2 = double __attribute__((vector_size(16)));
using V4 = double __attribute__((vector_size(32)));

template <typename V>
constexpr int kLanes = sizeof(V) / sizeof(double);

inline int lesser(int a, int b) {
  return a < b ? a : b;
}
inline int greater(int a, int b) {
  return a > b ? a : b;
}

template <typename V>
inline V load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename V>
inline void store(double* p, V v) {
  std::memcpy(p, &v, sizeof v);
}
template <typename V>
inline V splat(double x) {
  if constexpr (kLanes<V> == 1) {
    return x;
  } else {
    V v{};
    for (int l = 0; l < kLanes<V>; ++l) v[l] = x;
    return v;
  }
}

// One butterfly: P = T·A(q) with Re P = Tr·Ar − Ti·Ai, Im P = Ti·Ar + Tr·Ai;
// B(p) = P + A(p), B(q) = A(p) − P. (p, q) are updated in place.
template <typename T>
inline void butterfly(T Tr, T Ti, T& pr, T& pi, T& qr, T& qi) {
  const T Pr = Tr * qr - Ti * qi;
  const T Pi = Ti * qr + Tr * qi;
  const T xr = pr;
  const T xi = pi;
  pr = Pr + xr;
  pi = Pi + xi;
  qr = xr - Pr;
  qi = xi - Pi;
}

// The complex values src[0..W) as real parts r and imaginary parts m.
template <typename V>
inline void load_split(const Cplx* x, V& r, V& m) {
  const double* src = reinterpret_cast<const double*>(x);
  if constexpr (kLanes<V> == 1) {
    r = src[0];
    m = src[1];
  } else if constexpr (kLanes<V> == 2) {
    const V a = load<V>(src), b = load<V>(src + 2);
    r = __builtin_shufflevector(a, b, 0, 2);
    m = __builtin_shufflevector(a, b, 1, 3);
  } else {
    const V a = load<V>(src), b = load<V>(src + 4);
    r = __builtin_shufflevector(a, b, 0, 2, 4, 6);
    m = __builtin_shufflevector(a, b, 1, 3, 5, 7);
  }
}

// Stores the lanes of (re, im) as the complex values x[0..W).
template <typename V>
inline void store_interleaved(Cplx* x, V re, V im) {
  double* dst = reinterpret_cast<double*>(x);
  if constexpr (kLanes<V> == 1) {
    dst[0] = re;
    dst[1] = im;
  } else if constexpr (kLanes<V> == 2) {
    store(dst, V(__builtin_shufflevector(re, im, 0, 2)));
    store(dst + 2, V(__builtin_shufflevector(re, im, 1, 3)));
  } else {
    store(dst, V(__builtin_shufflevector(re, im, 0, 4, 1, 5)));
    store(dst + 4, V(__builtin_shufflevector(re, im, 2, 6, 3, 7)));
  }
}

// Small transforms (up to 8 points): bit-reversed copy, then one stage at a time, in re
// and im.
template <typename Source>
void small_transform(int N, int M, const FftTables& t, const double* tr, const double* ti,
                     const Source& X, double* re, double* im) {
  for (int j = 0; j < N; ++j) {
    const Cplx x = X.at(t.rev[j] >> (kFftMaxLog - M));
    re[j] = x.re;
    im[j] = x.im;
  }
  for (int h = 1; h < N; h *= 2)
    for (int base = 0; base < N; base += 2 * h)
      for (int j = 0; j < h; ++j)
        butterfly(tr[h + j], ti[h + j], re[base + j], im[base + j], re[base + h + j],
                  im[base + h + j]);
}

// The bit-reversed copy fused with the stages of half spans 1, 2 and 4 (N ≥ 16).
// Output group g (points 8g..8g+7) takes X(rev3(c)·N/8 + rev(g)), c = 0..7; walking
// g' = rev(g) in order reads eight ascending runs of X. W consecutive groups g' share
// one pass through the butterflies, one in each lane.
constexpr int kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // 3-bit reversal

// Where the bit-reversed copy takes its points from: an array, or a sequence that is
// zero but for a few runs (SparseInput). lanes(c, base, gp, r, m) gives points
// base + gp .. base + gp + W − 1 of stream c, real parts in r and imaginary parts in m.
struct DenseSource {
  const Cplx* X;
  Cplx at(int j) const { return X[j]; }
  template <typename V>
  void lanes(int, int base, int gp, V& r, V& m) const {
    load_split(X + base + gp, r, m);
  }
};

// The bit-reversed copy reads eight runs of points (its streams); in each, only the
// blocks of W points that start in [exact_from, exact_to) meet a run of values or the
// point where the zeros change sign: the others are W zeros of one sign.
struct SparseSource {
  SparseSource(const SparseInput& x, int n8, int W) : X(x) {
    for (int c = 0; c < 8; ++c) {
      const int base = kRev3[c] * n8;
      int from = n8, to = 0;
      auto cover = [&](int lo, int hi) {  // the blocks that hold points lo..hi−1
        lo = greater(lo, base) - base;
        hi = lesser(hi, base + n8) - base;
        if (lo < hi) from = lesser(from, lo / W * W), to = greater(to, hi);
      };
      for (int k = 0; k < X.runs; ++k) cover(X.first[k], X.first[k] + X.count[k]);
      cover(X.negative_from - 1, X.negative_from + 1);
      exact_from[c] = from;
      exact_to[c] = to;
    }
  }
  double zero_im(int j) const { return j >= X.negative_from ? -0.0 : 0.0; }
  Cplx at(int j) const {
    for (int k = 0; k < X.runs; ++k) {
      if (j >= X.first[k] && j < X.first[k] + X.count[k]) return X.values[k][j - X.first[k]];
    }
    return {0.0, zero_im(j)};
  }
  template <typename V>
  void lanes(int c, int base, int gp, V& r, V& m) const {
    if (gp >= exact_from[c] && gp < exact_to[c]) {
      Cplx p[kLanes<V>];
      for (int l = 0; l < kLanes<V>; ++l) p[l] = at(base + gp + l);
      load_split(p, r, m);
    } else {
      r = splat<V>(0.0);
      m = splat<V>(zero_im(base + gp));
    }
  }
  const SparseInput& X;
  int exact_from[8], exact_to[8];
};

// Lane l of v[0..8) is point c = 0..7 of group l: written to out[g[l] + c]. The lanes are
// only moved (a transpose of W × W blocks), never computed on.
template <typename V>
inline void store_groups(const V* v, const int* g, double* out) {
  if constexpr (kLanes<V> == 1) {
    for (int c = 0; c < 8; ++c) out[g[0] + c] = v[c];
  } else if constexpr (kLanes<V> == 2) {
    for (int c = 0; c < 8; c += 2) {
      store(out + g[0] + c, V(__builtin_shufflevector(v[c], v[c + 1], 0, 2)));
      store(out + g[1] + c, V(__builtin_shufflevector(v[c], v[c + 1], 1, 3)));
    }
  } else {
    for (int c = 0; c < 8; c += 4) {
      const V t0 = __builtin_shufflevector(v[c], v[c + 1], 0, 4, 2, 6);
      const V t1 = __builtin_shufflevector(v[c], v[c + 1], 1, 5, 3, 7);
      const V t2 = __builtin_shufflevector(v[c + 2], v[c + 3], 0, 4, 2, 6);
      const V t3 = __builtin_shufflevector(v[c + 2], v[c + 3], 1, 5, 3, 7);
      store(out + g[0] + c, V(__builtin_shufflevector(t0, t2, 0, 1, 4, 5)));
      store(out + g[1] + c, V(__builtin_shufflevector(t1, t3, 0, 1, 4, 5)));
      store(out + g[2] + c, V(__builtin_shufflevector(t0, t2, 2, 3, 6, 7)));
      store(out + g[3] + c, V(__builtin_shufflevector(t1, t3, 2, 3, 6, 7)));
    }
  }
}

template <typename V, typename Source>
void gather_first_three(int N, int M, const FftTables& t, const double* tr, const double* ti,
                        const Source& X, double* re, double* im) {
  constexpr int W = kLanes<V>;
  const int n8 = N / 8;
  const int shift = kFftMaxLog - (M - 3);
  const V t1r = splat<V>(tr[1]), t1i = splat<V>(ti[1]);
  const V t2r = splat<V>(tr[2]), t2i = splat<V>(ti[2]);
  const V t3r = splat<V>(tr[3]), t3i = splat<V>(ti[3]);
  V t4r[4], t4i[4];
  for (int k = 0; k < 4; ++k) t4r[k] = splat<V>(tr[4 + k]), t4i[k] = splat<V>(ti[4 + k]);

  for (int gp = 0; gp < n8; gp += W) {
    V r[8], m[8];
#pragma GCC unroll 8
    for (int c = 0; c < 8; ++c) X.lanes(c, kRev3[c] * n8, gp, r[c], m[c]);
#pragma GCC unroll 4
    for (int c = 0; c < 8; c += 2) butterfly(t1r, t1i, r[c], m[c], r[c + 1], m[c + 1]);
#pragma GCC unroll 2
    for (int c = 0; c < 8; c += 4) {
      butterfly(t2r, t2i, r[c], m[c], r[c + 2], m[c + 2]);
      butterfly(t3r, t3i, r[c + 1], m[c + 1], r[c + 3], m[c + 3]);
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) butterfly(t4r[k], t4i[k], r[k], m[k], r[k + 4], m[k + 4]);

    int g[W];
    for (int l = 0; l < W; ++l) g[l] = 8 * (t.rev[gp + l] >> shift);
    store_groups(r, g, re);
    store_groups(m, g, im);
  }
}

// The stage of half span h (h a multiple of W) alone.
template <typename V>
void radix2_pass(int n, int h, const double* tr, const double* ti, double* re, double* im) {
  for (int base = 0; base < n; base += 2 * h) {
    for (int j = 0; j < h; j += kLanes<V>) {
      const int p = base + j, q = p + h;
      V pr = load<V>(re + p), pi = load<V>(im + p), qr = load<V>(re + q), qi = load<V>(im + q);
      butterfly(load<V>(tr + h + j), load<V>(ti + h + j), pr, pi, qr, qi);
      store(re + p, pr), store(im + p, pi), store(re + q, qr), store(im + q, qi);
    }
  }
}

// The stages of half spans h and 2h together (h a multiple of W). In a group of span 4h
// the points i0..i3 = base + j + {0, h, 2h, 3h} meet only each other: stage h pairs
// (i0, i1) and (i2, i3) with the factor of offset j, stage 2h pairs (i0, i2) with the
// factor of offset j and (i1, i3) with that of offset h + j. The last pass writes X.
template <typename V, bool kToX>
void radix4_pass(int n, int h, const double* tr, const double* ti, double* re, double* im,
                 Cplx* x) {
  for (int base = 0; base < n; base += 4 * h) {
    for (int j = 0; j < h; j += kLanes<V>) {
      const int i0 = base + j, i1 = i0 + h, i2 = i1 + h, i3 = i2 + h;
      V r0 = load<V>(re + i0), m0 = load<V>(im + i0), r1 = load<V>(re + i1);
      V m1 = load<V>(im + i1), r2 = load<V>(re + i2), m2 = load<V>(im + i2);
      V r3 = load<V>(re + i3), m3 = load<V>(im + i3);
      const V t1r = load<V>(tr + h + j), t1i = load<V>(ti + h + j);
      butterfly(t1r, t1i, r0, m0, r1, m1);
      butterfly(t1r, t1i, r2, m2, r3, m3);
      butterfly(load<V>(tr + 2 * h + j), load<V>(ti + 2 * h + j), r0, m0, r2, m2);
      butterfly(load<V>(tr + 3 * h + j), load<V>(ti + 3 * h + j), r1, m1, r3, m3);
      if constexpr (kToX) {
        store_interleaved(x + i0, r0, m0), store_interleaved(x + i1, r1, m1);
        store_interleaved(x + i2, r2, m2), store_interleaved(x + i3, r3, m3);
      } else {
        store(re + i0, r0), store(im + i0, m0), store(re + i1, r1), store(im + i1, m1);
        store(re + i2, r2), store(im + i2, m2), store(re + i3, r3), store(im + i3, m3);
      }
    }
  }
}

void copy_out(int N, const double* re, const double* im, Cplx* Y) {
  for (int j = 0; j < N; ++j) Y[j] = {re[j], im[j]};
}

// The transform of X(1..N) (M = log2 N ≥ 1) into Y(1..N), or into work.re and work.im
// when Y is null. X is read in full before anything is written, so Y may be X.
template <typename V, typename Source>
void transform(int N, int M, const Source& X, int IND, FftWork& work, Cplx* Y) {
  const FftTables& t = fft_tables();
  const double* tr = t.tr[IND == -1 ? 0 : 1];
  const double* ti = t.ti[IND == -1 ? 0 : 1];
  double* re = work.re;
  double* im = work.im;
  if (M <= 3) {
    small_transform(N, M, t, tr, ti, X, re, im);
    if (Y) copy_out(N, re, im, Y);
    return;
  }

  if (N / 8 >= kLanes<V>) {
    gather_first_three<V>(N, M, t, tr, ti, X, re, im);
  } else {
    gather_first_three<double>(N, M, t, tr, ti, X, re, im);
  }
  // The other M − 3 stages: one alone when their number is odd, then two at a time; the
  // last pass writes Y.
  int h = 8;
  if ((M - 3) % 2 != 0) {
    if (h * 2 == N) {  // sixteen points: this stage is the last one
      for (int j = 0; j < h; ++j) {
        butterfly(tr[h + j], ti[h + j], re[j], im[j], re[h + j], im[h + j]);
      }
      if (Y) copy_out(N, re, im, Y);
      return;
    }
    radix2_pass<V>(N, h, tr, ti, re, im);
    h *= 2;
  }
  for (; 4 * h < N; h *= 4) radix4_pass<V, false>(N, h, tr, ti, re, im, nullptr);
  if (Y) {
    radix4_pass<V, true>(N, h, tr, ti, re, im, Y);
  } else {
    radix4_pass<V, false>(N, h, tr, ti, re, im, nullptr);
  }
}

template <typename V>
void dense_transform(int N, int M, const Cplx* X, int IND, FftWork& work, Cplx* Y) {
  transform<V>(N, M, DenseSource{X}, IND, work, Y);
}

template <typename V>
void sparse_transform(int N, int M, const SparseInput& X, int IND, FftWork& work) {
  const int n8 = N / 8;
  // The lanes the bit-reversed copy uses for N (see transform).
  const int W = n8 >= kLanes<V> ? kLanes<V> : 1;
  transform<V>(N, M, SparseSource(X, n8 >= 1 ? n8 : 1, W), IND, work, nullptr);
}

template <typename V>
constexpr FftKernels kernels_of() {
  return {&dense_transform<V>, &sparse_transform<V>};
}

}  // namespace
}  // namespace velmo
