// The text of each record of a waveform-record file (records.dat), for the tests
// that compare runs record by record.
#pragma once

#include <string>
#include <vector>

#include "report/record_file.h"

namespace velmo::test_support {

// The text of each record of a records.dat.
inline std::vector<std::string> record_texts(const std::string& text) {
  const std::vector<WaveRecord> records = parse_waveform_records(text, "records.dat");
  std::vector<std::size_t> line_starts = {0};
  for (std::size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1))
    line_starts.push_back(p + 1);
  std::vector<std::string> out;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const std::size_t begin = line_starts[static_cast<std::size_t>(records[k].first_line - 1)];
    const std::size_t end = k + 1 < records.size()
                                ? line_starts[static_cast<std::size_t>(records[k + 1].first_line - 1)]
                                : text.size();
    out.push_back(text.substr(begin, end - begin));
  }
  return out;
}

}  // namespace velmo::test_support
