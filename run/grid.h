// The run's frequency grid, array sizes and shared constants.
//
// Index conventions. The system numbers every array element from 1; in this code
// element k lives at [k − 1]. A complex spectrum has kNfft elements; element k
// (1-based) holds frequency (k − 1)·DF, elements 1..kNhalf run from 0 Hz to the
// Nyquist frequency and are the only ones the computing routines fill; elements
// kNhalf+1..kNfft are the conjugate mirror, rebuilt by the caller before an
// inverse transform. A time series has kNfft samples, sample k at (k − 1)·DT.
//
// Constants written in single precision are used widened to double; each one
// below is the widened float, exactly as the arithmetic needs it.
#pragma once

#include <array>

#include "spectral/complex.h"

namespace velmo {

constexpr int kNfft = 32768;   // points of every transform, record and spectrum
constexpr int kNhalf = 16385;  // zero frequency to Nyquist
constexpr int kMaxSite = 62;   // sites in one run

using Spectrum = std::array<Cplx, kNfft>;         // complex spectrum or series
using HalfSpectrum = std::array<double, kNhalf>;  // real values on elements 1..kNhalf
using Series = std::array<double, kNfft>;         // real time series

constexpr Cplx CI{0.0, 1.0};                                   // imaginary unit
constexpr double PI = static_cast<double>(3.14159265358979f);  // 3.1415927410125732
constexpr double DT = static_cast<double>(0.01f);              // 0.009999999776482582 s
constexpr double TW = DT * 32768.0;                            // 327.67999267578125 s
constexpr double DW = (PI * 2.0) / TW;                         // rad/s
constexpr double DF = (DW / 2.0) / PI;                         // 0.0030517578807121044 Hz
constexpr double TLAG = 10.0;                                  // s, delay of every element

static_assert(PI == 3.1415927410125732);
static_assert(DT == 0.009999999776482582);
static_assert(TW == 327.67999267578125);

}  // namespace velmo
