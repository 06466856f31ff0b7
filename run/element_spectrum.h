// The observed-phase element spectrum of a site.
//
// The site's observed record gives the phase: its spectrum divided by its
// Parzen-smoothed Fourier amplitude. Times the model amplitude (source spectrum ×
// site amplification) it is the spectrum of one element event at the site.
//
// Arrays follow core/grid.h: complex spectra of kNfft elements of which only
// 1..kNhalf are written here; real half spectra of kNhalf elements. The caller
// owns every array.
#pragma once

#include <cstdint>

#include "core/grid.h"

namespace velmo {

constexpr double BW = static_cast<double>(0.05f);            // Parzen band width, Hz
constexpr double UPZ = 1.8543046712875366 / BW;              // window parameter u = (280/151)/BW
constexpr double SINC_LIMIT = static_cast<double>(1.0E-7f);  // below it sin(x)/x is 1.0
constexpr int NSM_GRID = static_cast<int>((BW / DF) * 2.0);  // half-width on the run's grid

static_assert(static_cast<double>(280.0f / 151.0f) == 1.8543046712875366);
static_assert(NSM_GRID == 32);

// OBSSP = forward transform of (OBS, 0), elements 1..kNhalf divided by 32768.
void record_spectrum(const Series& OBS, Spectrum& OBSSP);

// Kernel factors (g·g)·(g·g) of the Parzen window for the offsets −NSM..NSM,
// KERNEL[NSM + d] for offset d = k − m.
struct ParzenKernel {
  std::int32_t NSM = NSM_GRID;
  double c = 0.0;  // ((DF·PI)·UPZ)/2
  double weight[2 * NSM_GRID + 1] = {};
  ParzenKernel();
};
const ParzenKernel& parzen_kernel();

// OBSAMP = |OBSSP| and OBSSM = its Parzen-smoothed amplitude, elements 1..kNhalf.
void smooth_amplitude(const Spectrum& OBSSP, HalfSpectrum& OBSAMP, HalfSpectrum& OBSSM);

// ELSP(k) = ACCSP(k)·SITAMP(k)·OBSSP(k)/OBSSM(k) for k = 1..kNhalf; 0.0 where OBSSM(k)
// is 0.0 (a record whose spectrum vanishes over a whole window carries no phase).
void element_spectrum(const HalfSpectrum& ACCSP, const HalfSpectrum& SITAMP, const Spectrum& OBSSP,
                      const HalfSpectrum& OBSSM, Spectrum& ELSP);

}  // namespace velmo
