// The transform two butterflies at a time, in 128-bit registers (SSE2 on x86-64).
#include "spectral/fft_passes.h"

namespace velmo {

const FftKernels kSse2FftKernels = kernels_of<V2>();

}  // namespace velmo
