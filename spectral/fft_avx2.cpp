// The transform four butterflies at a time, in 256-bit registers: this file alone is
// compiled for AVX2 (without FMA), and runs only where the processor has it
// (spectral/instruction_set.h).
#include "spectral/fft_passes.h"

namespace velmo {

const FftKernels kAvx2FftKernels = kernels_of<V4>();

}  // namespace velmo
