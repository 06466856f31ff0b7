// The run's frequency grid, array sizes and shared constants.
//
// Index conventions. The system numbers every array element from 1; in this code
// element k lives at [k − 1]. A complex spectrum has kNfft elements; element k
// (1-based) holds frequency (k − 1)·DF, elements 1..kNhalf run from 0 Hz to the
// Nyquist frequency and are the only ones the computing routines fill; elements
// kNhalf+1..kNfft are the conjugate mirror, rebuilt by the caller before an
// inverse transform. A time series has kNfft samples, sample k at (k − 1)·DT.
// Ranges handed between routines are of indices, 0-based and half-open (IndexRange).
//
// Constants written in single precision are used widened to double; each one
// below is the widened float, exactly as the arithmetic needs it.
//
// Glossary. The routines keep descriptive names here; a reader who knows a routine by
// its short name finds it in this table (short name, function, header). Variables and
// arrays keep the short names of the quantities they hold (DFSP, OBSSM, NSITE, ...).
//   RDATA4                read_waveform_record      records/waveform_record.h
//   WDATA4                write_waveform_record
//   READ_VALUE_BLOCK      read_value_block
//   RSPEC4                read_spectrum_record      records/spectrum_record.h
//   SITE                  read_site_table           records/site_table.h
//   READ_FIELDS           read_fields               records/fields.h
//   WRITE_FIELDS          write_fields
//   STOP_RUN              stop_run                  core/stop.h
//   FATAL_ERROR           fatal_error
//   WRITE_MESSAGE         write_message             core/console.h
//   WRITE_CONSOLE_LINE    write_console_line
//   FFT                   fft                       spectral/fft.h
//   FFT_TO_WORK           fft_to_work
//   NONLINEARITY          nonlinear_site_response   spectral/nonlinearity.h
//   COORD                 to_fault_frame            source/coord.h
//   SOURCESPECTRUM        source_spectrum           source/source_spectrum.h
//   SUM1                  superposition_correction  source/superposition.h
//   SUM1_TERMS            superposition_term_count
//   SUM1_WEIGHTS          superposition_weights
//   SUM1_START            start_superposition
//   SUM1_ADD              add_superposition_terms
//   SUM2                  fault_transfer_function   source/fault_summation.h
//   SUM2_PATHS            fault_path_terms
//   SUM2_Q                fault_quality_factors
//   SUM2_ADD              add_fault_terms
//   SUM2_ADD_ZERO         add_fault_terms_at_zero
//   RUN_VELMO             run_velmo                 run/driver.h
//   READ_SITE_PARAMETERS  read_site_parameters      run/parameter_file.h
//   RECORD_SPECTRUM       record_spectrum           run/element_spectrum.h
//   SMOOTH_AMPLITUDE      smooth_amplitude
//   ELEMENT_SPECTRUM      element_spectrum
#pragma once

#include <array>

#include "core/complex.h"

namespace velmo {

constexpr int kNfft = 32768;   // points of every transform, record and spectrum
constexpr int kNhalf = 16385;  // zero frequency to Nyquist
constexpr int kMaxSite = 62;   // sites in one run

using Spectrum = std::array<Cplx, kNfft>;         // complex spectrum or series
using HalfSpectrum = std::array<double, kNhalf>;  // real values on elements 1..kNhalf
using Series = std::array<double, kNfft>;         // real time series

// A range of array indices, 0-based and half-open: [begin, end). The range entry points
// of the routines take their pieces so; element k (1-based) of the system is index
// k − 1, so its elements first..last are {first − 1, last}.
struct IndexRange {
  int begin = 0;
  int end = 0;
};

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
