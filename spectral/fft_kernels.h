// The transform's butterflies, compiled once for each instruction set
// (spectral/fft_passes.h, in fft_scalar.cpp, fft_sse2.cpp and fft_avx2.cpp).
//
// Every set computes the same butterflies with the same IEEE operations in the same
// order, one, two or four of them at once: the results are the same bits whichever set
// runs. fft.cpp checks the arguments and picks the set (spectral/instruction_set.h).
#pragma once

#include "core/complex.h"
#include "spectral/fft.h"

namespace velmo {

struct FftKernels {
  // The transform of X(1..N), M = log2 N ≥ 1, into Y(1..N), or into work.re and work.im
  // when Y is null. X is read in full before anything is written, so Y may be X.
  void (*dense)(int N, int M, const Cplx* X, int IND, FftWork& work, Cplx* Y);
  // The same for a sequence given by its runs, into the working arrays.
  void (*sparse)(int N, int M, const SparseInput& X, int IND, FftWork& work);
};

extern const FftKernels kScalarFftKernels;  // one butterfly at a time
extern const FftKernels kSse2FftKernels;    // two at once, 128-bit registers
extern const FftKernels kAvx2FftKernels;    // four at once, 256-bit registers

}  // namespace velmo
