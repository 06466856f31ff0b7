// Spectrum records: a real function of frequency with a title.
//
// Lines: header "(I5,F10.6,I5)" (skipped integer, DFREC, NFREC); title "(20A4)";
// values "(5F15.8)".
#pragma once

#include <cstdint>

#include "core/grid.h"
#include "records/stream.h"
#include "records/title.h"

namespace velmo {

// Reads one record into SVAL(1..NFREC) without clearing the rest of SVAL; at most
// kNhalf values are stored (a surplus is read, converted and dropped). ISTAT as
// for read_waveform_record.
void read_spectrum_record(Stream& IUNIT, Title& TITLE, double& DFREC, std::int32_t& NFREC,
                          HalfSpectrum& SVAL, std::int32_t& ISTAT);

}  // namespace velmo
