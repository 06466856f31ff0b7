// The transform written step by step, as the reference for the table-driven FFT:
// bits of each index extracted one by one for the bit-reversed copy, every butterfly
// factor raised from the stage root by binary powering on the spot, all B(p) of a
// block before all B(q), and B copied back to A after every stage. Valid arguments
// only (no checks). Its own complex helpers, so that it shares no code with the FFT.
#pragma once

#include <cmath>

#include "core/grid.h"

namespace velmo::literal {

struct Work {
  Cplx A[kNfft];
  Cplx B[kNfft];
  int bits[kNfft + 1];  // 1-based, elements 1..M
};

inline Cplx mul(Cplx a, Cplx b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

inline Cplx smith(Cplx a, Cplx b) {
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    const double r = b.im / b.re;
    const double den = b.re + b.im * r;
    return {(a.re + a.im * r) / den, (a.im - a.re * r) / den};
  }
  const double r = b.re / b.im;
  const double den = b.re * r + b.im;
  return {(a.re * r + a.im) / den, (a.im * r - a.re) / den};
}

inline Cplx exp_of(Cplx z) {
  const double m = std::exp(z.re);
  return {m * std::cos(z.im), m * std::sin(z.im)};
}

inline Cplx ipow(Cplx Z, int e) {
  double Rr = 1.0, Ri = 0.0;
  double Sr = Z.re, Si = Z.im;
  int c = e;
  while (true) {
    if (c % 2 != 0) {
      const double nr = Rr * Sr - Ri * Si;
      const double ni = Rr * Si + Ri * Sr;
      Rr = nr;
      Ri = ni;
    }
    c = c / 2;
    if (c == 0) break;
    const double sr = Sr * Sr - Si * Si;
    const double si = Si * Sr * 2;
    Sr = sr;
    Si = si;
  }
  return {Rr, Ri};
}

inline void fft(int N, Spectrum& X, int IND, Work& w) {
  int M = 0;
  for (int NN = N; NN != 1; NN /= 2) ++M;

  // Bit-reversed copy; element J at [J − 1].
  for (int J = 1; J <= N; ++J) {
    int rem = J - 1;
    for (int I = M; I >= 1; --I) {
      const int p = 1 << (I - 1);
      if (rem >= p) {
        w.bits[I] = 1;
        rem -= p;
      } else {
        w.bits[I] = 0;
      }
    }
    int r = 0;
    for (int I = 1; I <= M; ++I) r += w.bits[I] * (1 << (M - I));
    w.A[J - 1] = X[r];
  }

  int L = 1;
  while (L != N) {
    L = 2 * L;
    const Cplx i2pi = mul(mul(Cplx{0.0, 1.0}, Cplx{2.0, 0.0}), Cplx{PI, 0.0});
    const Cplx W = exp_of(
        mul(smith(i2pi, Cplx{static_cast<double>(L), 0.0}), Cplx{static_cast<double>(IND), 0.0}));
    for (int K = 1; K <= N / L; ++K) {
      const int b = (K - 1) * L;
      for (int j = 1; j <= L / 2; ++j) {
        const Cplx T = ipow(W, j - 1);
        const Cplx Aq = w.A[b + L / 2 + j - 1];
        const Cplx Ap = w.A[b + j - 1];
        const double Pr = T.re * Aq.re - T.im * Aq.im;
        const double Pi = T.im * Aq.re + T.re * Aq.im;
        w.B[b + j - 1] = {Pr + Ap.re, Pi + Ap.im};
      }
      for (int j = 1; j <= L / 2; ++j) {
        const Cplx T = ipow(W, j - 1);
        const Cplx Aq = w.A[b + L / 2 + j - 1];
        const Cplx Ap = w.A[b + j - 1];
        const double Pr = T.re * Aq.re - T.im * Aq.im;
        const double Pi = T.im * Aq.re + T.re * Aq.im;
        w.B[b + L / 2 + j - 1] = {Ap.re - Pr, Ap.im - Pi};
      }
    }
    for (int J = 1; J <= N; ++J) w.A[J - 1] = w.B[J - 1];
  }
  for (int J = 1; J <= N; ++J) X[J - 1] = w.A[J - 1];
}

}  // namespace velmo::literal
