// The fast arithmetic's kernels (run/arithmetic.h): the fault terms and the superposition
// terms of the synthesis with vectorised sine, cosine and exponential, compiled once for
// each instruction set (run/fast_kernels_impl.h, in fast_kernels_scalar.cpp,
// fast_kernels_sse2.cpp and fast_kernels_avx2.cpp) and chosen at run time for the
// processor (spectral/instruction_set.h; the AVX2 copy where it also has FMA, which the
// vector library's AVX2 routines use).
//
// Each kernel takes the arguments of its exact routine (source/fault_summation.h,
// source/superposition.h) and adds into the same indices, but not the same bits: the
// results agree with the exact ones to about 1e-13 of their size. The exact routines
// never call these.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/grid.h"
#include "source/fault_summation.h"

namespace velmo {

struct FastKernels {
  std::string_view name;  // the instruction set: "scalar", "sse2", "avx2"
  // As add_fault_terms: the phase of each element started at range.begin with sincos and
  // carried to the next frequency by the complex rotation exp(−i·DW·t); the elements'
  // sums in vector lanes.
  void (*fault_terms)(std::span<const PathTerm> PATHS, double BETA, double DW,
                      const HalfSpectrum& Q, std::span<Cplx> GSUM, IndexRange range);
  // As add_superposition_terms, with vectorised sincos.
  void (*superposition_terms)(double TAU, int NSUP, double DW, std::int64_t j0,
                              std::span<const double> WEIGHT, std::span<Cplx> CORR,
                              IndexRange range);
};

extern const FastKernels kScalarFastKernels;
extern const FastKernels kSse2FastKernels;
extern const FastKernels kAvx2FastKernels;

// The widest copy that the instruction set in use (and the processor) allows.
const FastKernels& fast_kernels();

}  // namespace velmo
