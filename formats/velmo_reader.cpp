// Waveform-record files (a fort.2, velmo's output): one record read with the
// system's own reader, its header carried along.
#include <algorithm>
#include <utility>

#include "core/stop.h"
#include "formats/readers.h"
#include "records/stream.h"
#include "records/waveform_record.h"

namespace velmo {

// Reaches the record by reading from the first one up to index, each read replacing the one before
// in w; the checks after the loop look at the requested record alone.
RawRecord read_velmo(const std::string& file, std::string_view content, int index) {
  if (index < 1) throw FormatError(file + ": expected a record number of 1 or more");
  Stream s(2, file);
  s.attach_text(std::string(content));
  WaveformRecord w;
  for (int k = 1; k <= index; ++k) {
    // If a failed read did not move the stream's line number, the error names the line after the
    // previous record.
    const std::size_t before = s.line_number();
    try {
      w = read_waveform_record(s);
    } catch (const RunStop& stop) {
      // A RunStop from the shared reader is turned into a FormatError, the kind the text readers
      // throw.
      throw FormatError(file + ":" + std::to_string(s.line_number()) +
                        ": expected numbers in the record's fixed columns (" + stop.message + ")");
    }
    if (w.ISTAT != 0)
      throw FormatError(file + ":" + std::to_string(std::max(before + 1, s.line_number())) +
                        ": expected record " + std::to_string(k) +
                        " (a header line (4I8,F15.8) and its lines)");
  }
  if (w.NDATA < 1 || w.NDATA > kNfft)
    throw FormatError(file + ":" + std::to_string(s.line_number()) + ": expected NDATA 1.." +
                      std::to_string(kNfft) + ", found " + std::to_string(w.NDATA));
  if (!(w.DTREC > 0.0))
    throw FormatError(file + ": expected a positive DTREC in record " + std::to_string(index));
  RawRecord r;
  r.format = "velmo";
  r.unit = "cm/s2";
  r.dt = w.DTREC;
  // Moved, not copied: w.WAVE must not be used after this line.
  r.samples = std::move(w.WAVE);
  r.title.assign(w.TITLE.begin(), w.TITLE.end());
  while (!r.title.empty() && r.title.back() == ' ') r.title.pop_back();
  r.carried = RawRecord::Carried{w.IHD2, w.IHD4, w.IHEAD, w.RHEAD};
  return r;
}

}  // namespace velmo
