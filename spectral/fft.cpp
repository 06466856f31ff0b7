#include "spectral/fft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/stop.h"

namespace velmo {

namespace {

constexpr int kMaxLog = 15;  // log2 kNfft

// Smith's method: scale by the component of the divisor that is larger in magnitude.
Cplx smith_divide(Cplx n, Cplx d) {
  if (std::fabs(d.re) >= std::fabs(d.im)) {
    const double r = d.im / d.re;
    const double den = d.re + d.im * r;
    return {(n.re + n.im * r) / den, (n.im - n.re * r) / den};
  }
  const double r = d.re / d.im;
  const double den = d.re * r + d.im;
  return {(n.re * r + n.im) / den, (n.im * r - n.re) / den};
}

// exp(((0.0, 1.0)·2.0·π / (L, 0.0))·(IND, 0.0)): the quotient is exactly (0, 2π′/L),
// the product with (IND, 0.0) has the real part ±0.0, whose exponential is exactly 1.
Cplx stage_root(int L, int IND) {
  const Cplx two_pi = cmul(cmul(CI, Cplx{2.0, 0.0}), Cplx{PI, 0.0});
  const Cplx q = smith_divide(two_pi, Cplx{static_cast<double>(L), 0.0});
  return cexp(cmul(q, Cplx{static_cast<double>(IND), 0.0}));
}

// Z^e, e ≥ 0, by right-to-left binary powering.
Cplx power(Cplx Z, int e) {
  Cplx R{1.0, 0.0};
  Cplx S = Z;
  int c = e;
  for (;;) {
    if (c % 2 != 0) R = {R.re * S.re - R.im * S.im, R.re * S.im + R.im * S.re};
    c /= 2;
    if (c == 0) break;
    S = {S.re * S.re - S.im * S.im, S.im * S.re * 2.0};
  }
  return R;
}

// The butterfly factors W^(j−1), j = 1..h, of the stage of half span h (span L = 2h)
// at [h + j − 1], for both directions; and the reversal of 15-bit indices.
struct Tables {
  alignas(64) double tr[2][kNfft];  // [0]: IND = −1, [1]: IND = +1
  alignas(64) double ti[2][kNfft];
  int rev[kNfft];

  void build() {
    for (int d = 0; d < 2; ++d) {
      const int IND = d == 0 ? -1 : 1;
      tr[d][0] = ti[d][0] = 0.0;  // unused
      for (int h = 1; h < kNfft; h *= 2) {
        const Cplx W = stage_root(2 * h, IND);
        for (int j = 1; j <= h; ++j) {
          const Cplx T = power(W, j - 1);
          tr[d][h + j - 1] = T.re;
          ti[d][h + j - 1] = T.im;
        }
      }
    }
    for (int j = 0; j < kNfft; ++j) {
      int r = 0;
      for (int bit = 0; bit < kMaxLog; ++bit) r |= ((j >> bit) & 1) << (kMaxLog - 1 - bit);
      rev[j] = r;
    }
  }
};

// Built on the first call (once, whichever thread gets there first), read-only after.
// Plain storage and a once-flag rather than a function-local static, so that the
// program carries no guard variables.
Tables g_tables;
std::once_flag g_tables_built;

const Tables& tables() {
  std::call_once(g_tables_built, [] { g_tables.build(); });
  return g_tables;
}

// Two lanes of doubles; every operation is the lane-wise IEEE operation, so a lane
// computes exactly what the scalar expression computes.
using V2 = double __attribute__((vector_size(16)));

inline V2 load(const double* p) {
  V2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store(double* p, V2 v) {
  std::memcpy(p, &v, sizeof v);
}
inline V2 splat(double x) {
  return V2{x, x};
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

// Stores lanes j and j + 1 of (re, im) as the complex values X[j], X[j + 1].
inline void store_interleaved(Cplx* x, V2 re, V2 im) {
  const V2 lo = __builtin_shufflevector(re, im, 0, 2);
  const V2 hi = __builtin_shufflevector(re, im, 1, 3);
  std::memcpy(reinterpret_cast<double*>(x), &lo, sizeof lo);
  std::memcpy(reinterpret_cast<double*>(x) + 2, &hi, sizeof hi);
}

// Small transforms (up to 8 points): bit-reversed copy, then one stage at a time, in re
// and im.
template <typename Source>
void small_transform(int N, int M, const Tables& t, const double* tr, const double* ti,
                     const Source& X, double* re, double* im) {
  for (int j = 0; j < N; ++j) {
    const Cplx x = X.at(t.rev[j] >> (kMaxLog - M));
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
// g' = rev(g) in order reads eight ascending runs of X. Two groups g', g' + 1 share
// one pass through the butterflies, one in each lane.
constexpr int kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // 3-bit reversal

// Where the bit-reversed copy takes its points from: an array, or a sequence that is
// zero but for a few runs (SparseInput). pair(j, r, m) gives points j and j + 1, real
// parts in r and imaginary parts in m.
struct DenseSource {
  const Cplx* X;
  Cplx at(int j) const { return X[j]; }
  void pair(int, int base, int gp, V2& r, V2& m) const {
    V2 a, b;
    const double* src = reinterpret_cast<const double*>(X + base + gp);
    std::memcpy(&a, src, sizeof a);
    std::memcpy(&b, src + 2, sizeof b);
    r = __builtin_shufflevector(a, b, 0, 2);
    m = __builtin_shufflevector(a, b, 1, 3);
  }
};

// The bit-reversed copy reads eight runs of points (its streams); in each, only the
// pairs in [exact_from, exact_to) meet a run of values or the point where the zeros
// change sign: the others are two zeros of one sign.
struct SparseSource {
  SparseSource(const SparseInput& x, int n8) : X(x) {
    for (int c = 0; c < 8; ++c) {
      const int base = kRev3[c] * n8;
      int from = n8, to = 0;
      auto cover = [&](int lo, int hi) {  // the pairs that hold points lo..hi−1
        lo = std::max(lo, base) - base;
        hi = std::min(hi, base + n8) - base;
        if (lo < hi) from = std::min(from, lo & ~1), to = std::max(to, hi);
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
  void pair(int c, int base, int gp, V2& r, V2& m) const {
    if (gp >= exact_from[c] && gp < exact_to[c]) {
      const Cplx a = at(base + gp), b = at(base + gp + 1);
      r = V2{a.re, b.re};
      m = V2{a.im, b.im};
    } else {
      r = V2{0.0, 0.0};
      m = base + gp >= X.negative_from ? V2{-0.0, -0.0} : V2{0.0, 0.0};
    }
  }
  const SparseInput& X;
  int exact_from[8], exact_to[8];
};

template <typename Source>
void gather_first_three(int N, int M, const Tables& t, const double* tr, const double* ti,
                        const Source& X, double* re, double* im) {
  const int n8 = N / 8;
  const int shift = kMaxLog - (M - 3);
  const V2 t1r = splat(tr[1]), t1i = splat(ti[1]);
  const V2 t2r = splat(tr[2]), t2i = splat(ti[2]), t3r = splat(tr[3]), t3i = splat(ti[3]);
  V2 t4r[4], t4i[4];
  for (int k = 0; k < 4; ++k) t4r[k] = splat(tr[4 + k]), t4i[k] = splat(ti[4 + k]);

  for (int gp = 0; gp < n8; gp += 2) {
    V2 r[8], m[8];
#pragma GCC unroll 8
    for (int c = 0; c < 8; ++c) X.pair(c, kRev3[c] * n8, gp, r[c], m[c]);
#pragma GCC unroll 4
    for (int c = 0; c < 8; c += 2) butterfly(t1r, t1i, r[c], m[c], r[c + 1], m[c + 1]);
#pragma GCC unroll 2
    for (int c = 0; c < 8; c += 4) {
      butterfly(t2r, t2i, r[c], m[c], r[c + 2], m[c + 2]);
      butterfly(t3r, t3i, r[c + 1], m[c + 1], r[c + 3], m[c + 3]);
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) butterfly(t4r[k], t4i[k], r[k], m[k], r[k + 4], m[k + 4]);

    const int g0 = 8 * (t.rev[gp] >> shift), g1 = 8 * (t.rev[gp + 1] >> shift);
#pragma GCC unroll 8
    for (int c = 0; c < 8; ++c) {
      re[g0 + c] = r[c][0];
      im[g0 + c] = m[c][0];
      re[g1 + c] = r[c][1];
      im[g1 + c] = m[c][1];
    }
  }
}

// The stage of half span h (h even) alone.
void radix2_pass(int n, int h, const double* tr, const double* ti, double* re, double* im) {
  for (int base = 0; base < n; base += 2 * h) {
    for (int j = 0; j < h; j += 2) {
      const int p = base + j, q = p + h;
      V2 pr = load(re + p), pi = load(im + p), qr = load(re + q), qi = load(im + q);
      butterfly(load(tr + h + j), load(ti + h + j), pr, pi, qr, qi);
      store(re + p, pr), store(im + p, pi), store(re + q, qr), store(im + q, qi);
    }
  }
}

// The stages of half spans h and 2h together (h even). In a group of span 4h the points
// i0..i3 = base + j + {0, h, 2h, 3h} meet only each other: stage h pairs (i0, i1) and
// (i2, i3) with the factor of offset j, stage 2h pairs (i0, i2) with the factor of
// offset j and (i1, i3) with that of offset h + j. The last pass writes X.
template <bool kToX>
void radix4_pass(int n, int h, const double* tr, const double* ti, double* re, double* im,
                 Cplx* x) {
  for (int base = 0; base < n; base += 4 * h) {
    for (int j = 0; j < h; j += 2) {
      const int i0 = base + j, i1 = i0 + h, i2 = i1 + h, i3 = i2 + h;
      V2 r0 = load(re + i0), m0 = load(im + i0), r1 = load(re + i1), m1 = load(im + i1);
      V2 r2 = load(re + i2), m2 = load(im + i2), r3 = load(re + i3), m3 = load(im + i3);
      const V2 t1r = load(tr + h + j), t1i = load(ti + h + j);
      butterfly(t1r, t1i, r0, m0, r1, m1);
      butterfly(t1r, t1i, r2, m2, r3, m3);
      butterfly(load(tr + 2 * h + j), load(ti + 2 * h + j), r0, m0, r2, m2);
      butterfly(load(tr + 3 * h + j), load(ti + 3 * h + j), r1, m1, r3, m3);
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

FftWork g_work;

// The checks, in their order; log2 N when they pass.
int checked_log(int N, int IND) {
  if (IND != 1 && IND != -1) stop_run("error in IND");
  if (N > kNfft) stop_run("N is too large");
  int M = 0;
  for (int NN = N; NN != 1; NN /= 2) {
    if (NN % 2 != 0 || NN == 0) stop_run("error in N");
    ++M;
  }
  return M;
}

// The transform of X(1..N) (M = log2 N ≥ 1) into Y(1..N), or into work.re and work.im
// when Y is null. X is read in full before anything is written, so Y may be X.
template <typename Source>
void transform(int N, int M, const Source& X, int IND, FftWork& work, Cplx* Y) {
  const Tables& t = tables();
  const double* tr = t.tr[IND == -1 ? 0 : 1];
  const double* ti = t.ti[IND == -1 ? 0 : 1];
  double* re = work.re;
  double* im = work.im;
  if (M <= 3) {
    small_transform(N, M, t, tr, ti, X, re, im);
    if (Y) {
      for (int j = 0; j < N; ++j) Y[j] = {re[j], im[j]};
    }
    return;
  }

  gather_first_three(N, M, t, tr, ti, X, re, im);
  int h = 8;
  if ((M - 3) % 2 != 0) {
    if (h * 2 == N) {  // sixteen points: this stage is the last one
      for (int j = 0; j < h; ++j) {
        butterfly(tr[h + j], ti[h + j], re[j], im[j], re[h + j], im[h + j]);
      }
      if (Y) {
        for (int j = 0; j < N; ++j) Y[j] = {re[j], im[j]};
      }
      return;
    }
    radix2_pass(N, h, tr, ti, re, im);
    h *= 2;
  }
  for (; 4 * h < N; h *= 4) radix4_pass<false>(N, h, tr, ti, re, im, nullptr);
  if (Y) {
    radix4_pass<true>(N, h, tr, ti, re, im, Y);
  } else {
    radix4_pass<false>(N, h, tr, ti, re, im, nullptr);
  }
}

}  // namespace

void fft(int N, Spectrum& X, int IND) {
  fft(N, X, IND, g_work);
}

void fft(int N, Spectrum& X, int IND, FftWork& work) {
  fft(N, X, X, IND, work);
}

void fft(int N, const Spectrum& X, Spectrum& Y, int IND, FftWork& work) {
  const int M = checked_log(N, IND);
  if (M == 0) {  // one point: the transform is the point itself
    Y[0] = X[0];
    return;
  }
  transform(N, M, DenseSource{X.data()}, IND, work, Y.data());
}

void fft_to_work(int N, const Spectrum& X, int IND, FftWork& work) {
  const int M = checked_log(N, IND);
  if (M == 0) {
    work.re[0] = X[0].re;
    work.im[0] = X[0].im;
    return;
  }
  transform(N, M, DenseSource{X.data()}, IND, work, nullptr);
}

void fft_to_work(int N, const SparseInput& X, int IND, FftWork& work) {
  const int M = checked_log(N, IND);
  const SparseSource source(X, N >= 8 ? N / 8 : 1);
  if (M == 0) {
    const Cplx x = source.at(0);
    work.re[0] = x.re;
    work.im[0] = x.im;
    return;
  }
  transform(N, M, source, IND, work, nullptr);
}

}  // namespace velmo
