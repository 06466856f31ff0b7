// Spectrum records: a real function of frequency with a title.
//
// Lines: header "(I5,F10.6,I5)" (the record's number, skipped when read; DFREC, NFREC);
// title "(20A4)"; values "(5F15.8)", five to a line. Lines end in CR LF.
#pragma once

#include <cstdint>
#include <span>

#include "core/grid.h"
#include "records/stream.h"
#include "records/title.h"

namespace velmo {

// Reads one record into SVAL(1..NFREC) without clearing the rest of SVAL; at most
// kNhalf values are stored (a surplus is read, converted and dropped). ISTAT as
// for read_waveform_record.
void read_spectrum_record(Stream& IUNIT, Title& TITLE, double& DFREC, std::int32_t& NFREC,
                          HalfSpectrum& SVAL, std::int32_t& ISTAT);

// Writes the two lines before the values: header and title.
void write_spectrum_header(Stream& IUNIT, std::int32_t NUMBER, const Title& TITLE, double DFREC,
                           std::int32_t NFREC);

// Writes one record of NFREC = SVAL.size() values, header number NUMBER, ending it
// with Stream::end_record().
void write_spectrum_record(Stream& IUNIT, std::int32_t NUMBER, const Title& TITLE, double DFREC,
                           std::span<const double> SVAL);

}  // namespace velmo
