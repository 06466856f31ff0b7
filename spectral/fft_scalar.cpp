// The transform one butterfly at a time (compiled without automatic vectorisation).
#include "spectral/fft_passes.h"

namespace velmo {

const FftKernels kScalarFftKernels = kernels_of<double>();

}  // namespace velmo
