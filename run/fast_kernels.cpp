/*
 * Maps the instruction set in use to one of three constant kernel tables, asking again on each
 * call.
 */
#include "run/fast_kernels.h"

#include "spectral/instruction_set.h"

namespace velmo {

const FastKernels& fast_kernels() {
  switch (instruction_set()) {
    case InstructionSet::kAvx2:
#if defined(__x86_64__)
      // AVX2 does not imply FMA; without it control drops to the SSE2 table.
      if (__builtin_cpu_supports("fma")) return kAvx2FastKernels;
#endif
      return kSse2FastKernels;
    case InstructionSet::kSse2:
      return kSse2FastKernels;
    case InstructionSet::kScalar:
      break;
  }
  return kScalarFastKernels;
}

}  // namespace velmo
