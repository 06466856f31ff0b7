/*
 * Checks a transform's arguments, then hands it to the butterfly kernels of the instruction set in
 * use. Each path takes log2 N from checked_log before touching data and copies a single point
 * itself, since the kernels need M ≥ 1.
 */
#include "spectral/fft.h"

#include "core/stop.h"
#include "spectral/fft_kernels.h"
#include "spectral/instruction_set.h"

namespace velmo {

namespace {

FftWork g_work;

// The checks, in their order; log2 N when they pass.
int checked_log(int N, int IND) {
  if (IND != 1 && IND != -1) stop_run("error in IND");
  if (N > kNfft) stop_run("N is too large");
  int M = 0;
  // Halves N down to 1, counting the steps: 8 gives M = 3, while 12 stops at NN = 3. Zero is even,
  // so without its own test it would loop forever.
  for (int NN = N; NN != 1; NN /= 2) {
    if (NN % 2 != 0 || NN == 0) stop_run("error in N");
    ++M;
  }
  return M;
}

const FftKernels& kernels() {
  switch (instruction_set()) {
    case InstructionSet::kAvx2:
      return kAvx2FftKernels;
    case InstructionSet::kSse2:
      return kSse2FftKernels;
    case InstructionSet::kScalar:
      break;
  }
  return kScalarFftKernels;
}

// Point 0 of a sparse sequence.
Cplx first_point(const SparseInput& X) {
  for (int k = 0; k < X.runs; ++k) {
    if (X.first[k] == 0 && X.count[k] > 0) return X.values[k][0];
  }
  // With negative_from at 0 or below, point 0 already lies among the −0.0 zeros.
  return {0.0, X.negative_from <= 0 ? -0.0 : 0.0};
}

}  // namespace

void fft(int N, Spectrum& X, int IND) {
  fft(N, X, IND, g_work);
}

void fft(int N, Spectrum& X, int IND, FftWork& work) {
  // X may be its own destination because the kernels read it fully before writing.
  fft(N, X, X, IND, work);
}

void fft(int N, const Spectrum& X, Spectrum& Y, int IND, FftWork& work) {
  const int M = checked_log(N, IND);
  if (M == 0) {  // one point: the transform is the point itself
    Y[0] = X[0];
    return;
  }
  kernels().dense(N, M, X.data(), IND, work, Y.data());
}

void fft_to_work(int N, const Spectrum& X, int IND, FftWork& work) {
  const int M = checked_log(N, IND);
  if (M == 0) {
    work.re[0] = X[0].re;
    work.im[0] = X[0].im;
    return;
  }
  // The null Y leaves the result in work.
  kernels().dense(N, M, X.data(), IND, work, nullptr);
}

void fft_to_work(int N, const SparseInput& X, int IND, FftWork& work) {
  const int M = checked_log(N, IND);
  if (M == 0) {
    const Cplx x = first_point(X);
    work.re[0] = x.re;
    work.im[0] = x.im;
    return;
  }
  kernels().sparse(N, M, X, IND, work);
}

}  // namespace velmo
