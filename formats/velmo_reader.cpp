// Waveform-record files (a fort.2, velmo's output): one record read with the
// system's own reader, its header carried along.
#include <algorithm>
#include <memory>

#include "core/stop.h"
#include "formats/readers.h"
#include "records/stream.h"
#include "records/waveform_record.h"

namespace velmo {

RawRecord read_velmo(const std::string& file, std::string_view content, int index) {
  if (index < 1) throw FormatError(file + ": expected a record number of 1 or more");
  Stream s(2, file);
  s.attach_text(std::string(content));
  auto title = std::make_unique<Title>();
  auto wave = std::make_unique<Series>();
  RawRecord::Carried c;
  double dtrec = 0;
  std::int32_t ndata = 0, istat = 0;
  for (int k = 1; k <= index; ++k) {
    const std::size_t before = s.line_number();
    try {
      read_waveform_record(s, *title, dtrec, c.IHD2, ndata, c.IHD4, c.IHEAD, c.RHEAD, *wave, istat);
    } catch (const RunStop& stop) {
      throw FormatError(file + ":" + std::to_string(s.line_number()) +
                        ": expected numbers in the record's fixed columns (" + stop.message + ")");
    }
    if (istat != 0)
      throw FormatError(file + ":" + std::to_string(std::max(before + 1, s.line_number())) +
                        ": expected record " + std::to_string(k) +
                        " (a header line (4I8,F15.8) and its lines)");
  }
  if (ndata < 1 || ndata > kNfft)
    throw FormatError(file + ":" + std::to_string(s.line_number()) + ": expected NDATA 1.." +
                      std::to_string(kNfft) + ", found " + std::to_string(ndata));
  if (!(dtrec > 0.0))
    throw FormatError(file + ": expected a positive DTREC in record " + std::to_string(index));
  RawRecord r;
  r.format = "velmo";
  r.unit = "cm/s2";
  r.dt = dtrec;
  r.samples.assign(wave->begin(), wave->begin() + ndata);
  r.title.assign(title->begin(), title->end());
  while (!r.title.empty() && r.title.back() == ' ') r.title.pop_back();
  r.carried = c;
  return r;
}

}  // namespace velmo
