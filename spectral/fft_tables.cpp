#include "spectral/fft_tables.h"

#include <cmath>
#include <mutex>

#include "core/complex.h"

namespace velmo {

namespace {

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

void build(FftTables& t) {
  for (int d = 0; d < 2; ++d) {
    const int IND = d == 0 ? -1 : 1;
    t.tr[d][0] = t.ti[d][0] = 0.0;  // unused
    for (int h = 1; h < kNfft; h *= 2) {
      const Cplx W = stage_root(2 * h, IND);
      for (int j = 1; j <= h; ++j) {
        const Cplx T = power(W, j - 1);
        t.tr[d][h + j - 1] = T.re;
        t.ti[d][h + j - 1] = T.im;
      }
    }
  }
  for (int j = 0; j < kNfft; ++j) {
    int r = 0;
    for (int bit = 0; bit < kFftMaxLog; ++bit) r |= ((j >> bit) & 1) << (kFftMaxLog - 1 - bit);
    t.rev[j] = r;
  }
}

// Plain storage and a once-flag rather than a function-local static, so that the
// program carries no guard variables.
FftTables g_tables;
std::once_flag g_tables_built;

}  // namespace

const FftTables& fft_tables() {
  std::call_once(g_tables_built, [] { build(g_tables); });
  return g_tables;
}

}  // namespace velmo
