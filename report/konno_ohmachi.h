// Konno–Ohmachi smoothing of a Fourier amplitude spectrum.
//
// The smoothed amplitude at a centre frequency fc is the weighted mean
//   S(fc) = Σ_k W(f_k, fc)·A_k / Σ_k W(f_k, fc)
// over the frequencies f_k > 0 of the spectrum within the window's main lobe,
// |b·log10(f_k/fc)| < π, with the window
//   W(f, fc) = [sin(b·log10(f/fc)) / (b·log10(f/fc))]^4,  W(fc, fc) = 1,
// whose width on a log-frequency axis is the same at every fc (b = 20 by default:
// fc/1.44 to 1.44·fc). The side lobes beyond the first zeros, which hold well
// under 1 % of the window's weight, are left out: on the linear frequency grid
// of a transform they would otherwise gather the far larger number of bins at
// high frequencies and let a strong peak there leak into the smoothed value at
// low frequencies. A centre below the first frequency step or above the last
// frequency, or whose main lobe holds fewer than 3 frequencies of the spectrum,
// is not resolved and gets NaN.
#pragma once

#include <span>
#include <vector>

#include "report/fourier.h"

namespace velmo {

constexpr double kKonnoOhmachiB = 20.0;

std::vector<double> konno_ohmachi(const AmplitudeSpectrum& spectrum,
                                  std::span<const double> centres, double b);

// The centre frequencies of fas.csv: 40 a decade from 0.01 Hz up to `highest` (Hz).
std::vector<double> smoothing_frequencies(double highest);

// The effective amplitude spectrum of two components, √((A1² + A2²)/2), elementwise
// (NaN where either is NaN).
std::vector<double> effective_amplitude(std::span<const double> a1, std::span<const double> a2);

}  // namespace velmo
