// The report's record reader (parse_waveform_records), which reads both the output
// file and the --observed file of velmo-report.
//
// Checks: the text gives its records or one InputError line naming a line of the
// text (0 for the text as a whole); records are numbered from 1 in the order of
// their header lines, each with at least one finite sample, a positive finite
// sampling interval and a title of at most 80 columns without trailing blanks; and
// the same text with CR LF line ends gives the same records or the same refusal.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "report/record_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const std::string kFile = "observed.dat";

struct Outcome {
  std::vector<velmo::WaveRecord> records;
  bool refused = false;
  long line = 0;
  std::string message;
};

long line_count(const std::string& text) {
  long n = 1;
  for (const char c : text) n += c == '\n';
  return n;
}

Outcome parse(const std::string& text) {
  velmo::fuzz::reset_console();
  Outcome o;
  try {
    o.records = velmo::parse_waveform_records(text, kFile);
  } catch (const velmo::InputError& e) {
    o.refused = true;
    o.line = e.line;
    o.message = e.what();
    FUZZ_CHECK(e.line >= 0 && e.line <= line_count(text));
    FUZZ_CHECK(!o.message.empty() && o.message.find('\n') == std::string::npos);
  }
  FUZZ_CHECK(velmo::fuzz::console_sink().str().empty());
  return o;
}

void check_records(const std::vector<velmo::WaveRecord>& records) {
  long previous = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const velmo::WaveRecord& r = records[i];
    FUZZ_CHECK(r.number == static_cast<int>(i) + 1);
    FUZZ_CHECK(r.first_line > previous);
    previous = r.first_line;
    FUZZ_CHECK(r.dt > 0.0 && std::isfinite(r.dt));
    FUZZ_CHECK(!r.wave.empty());
    for (const double v : r.wave) FUZZ_CHECK(std::isfinite(v));
    FUZZ_CHECK(r.title.size() <= 80 && (r.title.empty() || r.title.back() != ' '));
  }
}

bool same(const velmo::WaveRecord& a, const velmo::WaveRecord& b) {
  return a.number == b.number && a.first_line == b.first_line && a.title == b.title &&
         a.ihd2 == b.ihd2 && a.ihd4 == b.ihd4 && a.wave.size() == b.wave.size() &&
         std::memcmp(&a.dt, &b.dt, sizeof a.dt) == 0 &&
         std::memcmp(a.wave.data(), b.wave.data(), a.wave.size() * sizeof(double)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = velmo::fuzz::input_text(data, size);
  const Outcome first = parse(text);
  if (!first.refused) check_records(first.records);
  const Outcome crlf = parse(velmo::fuzz::with_crlf(text));
  FUZZ_CHECK(crlf.refused == first.refused);
  if (first.refused) {
    FUZZ_CHECK(crlf.line == first.line);
    return 0;
  }
  FUZZ_CHECK(crlf.records.size() == first.records.size());
  for (std::size_t i = 0; i < first.records.size(); ++i)
    FUZZ_CHECK(same(crlf.records[i], first.records[i]));
  return 0;
}
