// Waveform records: one uniformly sampled series with its header.
//
// Lines: as records/waveform_layout.h lays them out. Both routines work at the stream's current
// position and leave it at the line after the record.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/grid.h"
#include "records/fields.h"
#include "records/stream.h"
#include "records/title.h"
#include "records/waveform_layout.h"

namespace velmo {

// One record as read: the header values, the title and the stored samples.
struct WaveformRecord {
  Title TITLE{};
  double DTREC = 0.0;
  std::int32_t IHD2 = 0, NDATA = 0, IHD4 = 0;
  IntHeader IHEAD{};
  RealHeader RHEAD{};
  std::vector<double> WAVE;  // WAVE(1..min(NDATA, kNfft)); empty when NDATA <= 0
  std::int32_t ISTAT = 0;    // 0 read; 999 end of file or a header line that does not convert
};

// Reads one record. At most kNfft samples are stored (a surplus is read, converted and
// dropped). When ISTAT is 999 the values read before the failure are set, the others
// keep their defaults. A conversion error after the header line ends the run.
WaveformRecord read_waveform_record(Stream& IUNIT);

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
