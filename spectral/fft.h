// The complex discrete Fourier transform of the system.
//
// fft(N, X, IND) transforms X(1..N) in place, N a power of two from 1 to 32768:
//
//   X_out(k+1) = Σ_{n=0}^{N−1} X_in(n+1) · exp(IND · 2πi · n · k / N),  k = 0..N−1,
//
// with no scaling in either direction. Elements N+1..32768 are neither read nor
// written. IND = −1 takes a time series to a spectrum (the caller then divides
// elements 1..16385 by 32768.0); IND = +1 takes a spectrum, whose negative half the
// caller has rebuilt as element 32769−I = conjugate of element I+1, back to a time
// series (real parts).
//
// Rounding. The transform is radix-2, decimation in time: a bit-reversed copy, then
// log2 N butterfly stages. Each stage's root is exp(IND · i·2π′/L) with 2π′ twice the
// single-precision π widened to double, formed by complex products, a division by
// (L, 0.0) by Smith's method and the complex exponential; every butterfly factor is
// that root raised to the power j−1 by right-to-left binary powering. The factors of
// all stages and both directions are computed once per run, by that powering, into
// read-only tables shared by every caller (spectral/fft_tables.h); the butterflies then
// read them. Results are bit-identical to powering on every butterfly. The butterflies of
// a pass are independent and run one, two or four at once (spectral/instruction_set.h),
// each with the operations of the scalar expression in its order: the same bits on every
// instruction set.
//
// Errors. Before X is touched: IND other than ±1 stops the run with "error in IND";
// then N > 32768 with "N is too large"; then any N that is not a power of two (every
// N ≤ 0 included, N = 0 too) with "error in N". X is left as it was.
//
// Storage. The working array of 32768 complex values lives in an FftWork, reserved
// once for the run: fft(N, X, IND) uses one default instance (so calls must not
// overlap); a caller that transforms on several threads gives each thread its own
// FftWork. The twiddle tables are built on the first call and only read after that.
#pragma once

#include "core/grid.h"

namespace velmo {

// The working sequence, real and imaginary parts held apart so that the butterflies
// run on whole vectors. Each pass reads a group of points and writes its results back
// to the same places, so one array serves as both the input and the output of a stage.
struct FftWork {
  alignas(64) double re[kNfft];
  alignas(64) double im[kNfft];
};

void fft(int N, Spectrum& X, int IND);
void fft(int N, Spectrum& X, int IND, FftWork& work);
// The same transform of X into Y (elements 1..N of Y written, X read only; Y may be X).
void fft(int N, const Spectrum& X, Spectrum& Y, int IND, FftWork& work);
// The same transform of X, left in the working arrays: element k+1 of the result is
// (work.re[k], work.im[k]), k = 0..N−1. For a caller that needs only some parts of the
// result, such as the real parts of a series.
void fft_to_work(int N, const Spectrum& X, int IND, FftWork& work);

// A sequence of points that are zero but for at most two runs: point j (0-based) of run
// k, first[k] ≤ j < first[k] + count[k], is values[k][j − first[k]]; any other point is
// (0.0, +0.0) below negative_from and (0.0, −0.0) from it on (the conjugates of zeros in
// the mirrored half of a spectrum). The runs do not overlap.
struct SparseInput {
  int negative_from = 0;
  int runs = 0;
  int first[2] = {0, 0};
  int count[2] = {0, 0};
  const Cplx* values[2] = {nullptr, nullptr};
};
// The transform of such a sequence of N points, left in the working arrays as above; the
// same bits as the transform of the sequence written out in full.
void fft_to_work(int N, const SparseInput& X, int IND, FftWork& work);

}  // namespace velmo
