// The fast kernels four elements at a time, in 256-bit registers: this file alone is
// compiled for AVX2 and FMA, and runs only where the processor has both
// (run/fast_kernels.cpp).
#include <immintrin.h>

#include "run/fast_kernels_impl.h"

namespace velmo {

namespace {

struct Avx2Lanes {
  static constexpr int kWidth = 4;
  using V = __m256d;
  static void sincos(V x, V& s, V& c) {
    const Sleef___m256d_2 r = Sleef_sincosd4_u10avx2(x);
    s = r.x;
    c = r.y;
  }
  static V exp(V x) { return Sleef_expd4_u10avx2(x); }
};

}  // namespace

const FastKernels kAvx2FastKernels = fast::kernels_of<Avx2Lanes>("avx2");

}  // namespace velmo
