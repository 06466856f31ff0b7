// Konno–Ohmachi smoothing of a Fourier amplitude spectrum.
//
// The smoothed amplitude at a centre frequency fc is the weighted mean
//   S(fc) = Σ_k W(f_k, fc)·A_k / Σ_k W(f_k, fc)
// over every frequency f_k > 0 of the spectrum, with the window
//   W(f, fc) = [sin(b·log10(f/fc)) / (b·log10(f/fc))]^4,  W(fc, fc) = 1,
// whose width on a log-frequency axis is the same at every fc (b = 20 by default:
// a bandwidth of about a tenth of a decade). Centres below the spectrum's
// frequency step or above its last frequency get NaN (nothing to smooth there).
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
