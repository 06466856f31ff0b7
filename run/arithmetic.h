// The arithmetic of a synthesis: exact (the default: every operation and library call
// as the loops are written, the same bits on every machine) or fast (vectorised sine,
// cosine and exponential and the fault terms' phases by complex rotation: within 1e-9
// of each record's peak of the exact record, not the same bits). Only a synthesis that
// asks for the fast one runs any of the fast kernels (run/fast_kernels.h). The names
// the commands and scenario files use are tool/arithmetic_mode.h's.
#pragma once

namespace velmo {

enum class Arithmetic { kExact, kFast };

}  // namespace velmo
