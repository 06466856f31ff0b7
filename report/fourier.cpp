/*
 * Turns a record into its amplitude spectrum with FFTW: it plans under a lock, copies the samples
 * in, executes unlocked and destroys the plan under the lock again.
 */
#include "report/fourier.h"

#include <fftw3.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace velmo {

namespace {

// FFTW's planner is not thread-safe; its plans may be executed concurrently.
std::mutex& planner_mutex() {
  static std::mutex m;
  return m;
}

// Memory from the fftw_alloc functions has to go back through fftw_free, not delete.
struct FftwFree {
  void operator()(void* p) const { fftw_free(p); }
};

}  // namespace

AmplitudeSpectrum fourier_amplitude(std::span<const double> x, double dt) {
  // 300 samples give nfft 512 and 257 bins; an empty record gives nfft 1 and one zero bin.
  std::size_t nfft = 1;
  while (nfft < x.size()) nfft <<= 1;
  const std::size_t bins = nfft / 2 + 1;
  const std::unique_ptr<double, FftwFree> in(fftw_alloc_real(nfft));
  const std::unique_ptr<fftw_complex, FftwFree> out(fftw_alloc_complex(bins));
  if (!in || !out) throw std::bad_alloc();
  fftw_plan plan;
  {
    const std::lock_guard<std::mutex> lock(planner_mutex());
    plan = fftw_plan_dft_r2c_1d(static_cast<int>(nfft), in.get(), out.get(), FFTW_ESTIMATE);
  }
  if (plan == nullptr) throw std::bad_alloc();
  // Filled after planning, because planning with flags other than FFTW_ESTIMATE may overwrite the
  // arrays.
  for (std::size_t k = 0; k < nfft; ++k) in.get()[k] = k < x.size() ? x[k] : 0.0;
  fftw_execute(plan);
  {
    const std::lock_guard<std::mutex> lock(planner_mutex());
    fftw_destroy_plan(plan);
  }
  AmplitudeSpectrum spectrum;
  spectrum.df = 1.0 / (static_cast<double>(nfft) * dt);
  spectrum.amplitude.resize(bins);
  for (std::size_t k = 0; k < bins; ++k)
    spectrum.amplitude[k] = std::hypot(out.get()[k][0], out.get()[k][1]) * dt;
  return spectrum;
}

}  // namespace velmo
