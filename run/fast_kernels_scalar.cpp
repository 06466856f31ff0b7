// The fast kernels one element at a time, with the vector library's scalar routines.
#include "run/fast_kernels_impl.h"

namespace velmo {

namespace {

struct ScalarLanes {
  static constexpr int kWidth = 1;
  using V = double;
  static void sincos(V x, V& s, V& c) {
    const Sleef_double2 r = Sleef_sincos_u10(x);
    s = r.x;
    c = r.y;
  }
  static V exp(V x) { return Sleef_exp_u10(x); }
};

}  // namespace

const FastKernels kScalarFastKernels = fast::kernels_of<ScalarLanes>("scalar");

}  // namespace velmo
