// The fast kernels two elements at a time, in 128-bit registers (SSE2 on x86-64).
#include <emmintrin.h>

#include "run/fast_kernels_impl.h"

namespace velmo {

namespace {

struct Sse2Lanes {
  static constexpr int kWidth = 2;
  using V = __m128d;
  static void sincos(V x, V& s, V& c) {
    const Sleef___m128d_2 r = Sleef_sincosd2_u10sse2(x);
    s = r.x;
    c = r.y;
  }
  static V exp(V x) { return Sleef_expd2_u10sse2(x); }
};

}  // namespace

const FastKernels kSse2FastKernels = fast::kernels_of<Sse2Lanes>("sse2");

}  // namespace velmo
