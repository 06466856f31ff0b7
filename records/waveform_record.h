// Waveform records: one uniformly sampled series with its header.
//
// Lines: header "(4I8,F15.8)" read / "(4I8,F8.3)" written (IHD1, IHD2, NDATA,
// IHD4, DTREC); title "(20A4)"; IHEAD "(10I8)"; RHEAD "(5F15.8)"; samples
// "(5F15.8)". Both routines work at the stream's current position and leave it at
// the line after the record.
#pragma once

#include <cstdint>
#include <span>

#include "core/grid.h"
#include "records/fields.h"
#include "records/stream.h"
#include "records/title.h"

namespace velmo {

// Reads one record. WAVE is cleared in all kNfft elements first; at most kNfft
// samples are stored (a surplus is read, converted and dropped). ISTAT is 0 when
// the record was read, 999 at end of file or a header line that does not convert;
// arguments read before a failure keep their new values, the others their old.
void read_waveform_record(Stream& IUNIT, Title& TITLE, double& DTREC, std::int32_t& IHD2,
                          std::int32_t& NDATA, std::int32_t& IHD4, IntHeader& IHEAD,
                          RealHeader& RHEAD, Series& WAVE, std::int32_t& ISTAT);

// Writes one record of NDATA (≤ kNfft) samples, ending it with Stream::end_record().
void write_waveform_record(Stream& IUNIT, const Title& TITLE, double DTREC, std::int32_t IHD2,
                           std::int32_t NDATA, std::int32_t IHD4, const IntHeader& IHEAD,
                           const RealHeader& RHEAD, const Series& WAVE, std::int32_t IHD1);

// The value block shared by waveform and spectrum records: COUNT values read with
// "(5F15.8)" (ceil(COUNT/5) lines, one line when COUNT <= 0). The first
// DEST.size() values go to DEST in order; any further ones are read and converted
// like the others, then dropped, so the stream ends at the line after the block.
// Only end of file is returned; a conversion error ends the run.
ReadOutcome read_value_block(Stream& IUNIT, std::span<double> DEST, std::int32_t COUNT);

}  // namespace velmo
