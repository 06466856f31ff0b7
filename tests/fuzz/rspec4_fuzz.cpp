// read_spectrum_record over consecutive records of one text (as fort.1 is read site after site).
//
// Checks per call: ISTAT is 0 or 999; SVAL changes only in 1..min(NFREC, 16385)
// and a failure at the header line changes nothing; a record read leaves the
// stream at the line after its last value line; only a conversion error after
// the header line ends the run, with the diagnostic of unit 1 and fort.1.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "records/spectrum_record.h"
#include "records/stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kMaxRecords = 16;
constexpr double kMark = -7.25;  // in SVAL before every call

std::int64_t value_lines(std::int32_t n) {
  return n <= 0 ? 1 : (static_cast<std::int64_t>(n) + 4) / 5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo;
  using namespace velmo::fuzz;
  reset_console();
  Stream s(1, "fort.1");
  s.attach_text(input_text(data, size));
  auto TITLE = std::make_unique<Title>();
  auto SVAL = std::make_unique<HalfSpectrum>();  // alone in the heap: a store past it is caught
  for (int call = 0; call < kMaxRecords; ++call) {
    TITLE->fill('#');
    SVAL->fill(kMark);
    double DFREC = -1.5;
    std::int32_t NFREC = -1, ISTAT = -1;
    const auto start = static_cast<std::int64_t>(s.line_number());
    try {
      read_spectrum_record(s, *TITLE, DFREC, NFREC, *SVAL, ISTAT);
    } catch (const RunStop& stop) {
      check_fatal(stop, 1, "fort.1");
      FUZZ_CHECK(stop.message.starts_with("input conversion error"));
      FUZZ_CHECK(static_cast<std::int64_t>(s.line_number()) >= start + 3);  // a value line
      break;
    }
    const std::int64_t used = static_cast<std::int64_t>(s.line_number()) - start;
    FUZZ_CHECK(ISTAT == 0 || ISTAT == 999);
    FUZZ_CHECK(console_sink().str().empty());
    const auto stored = static_cast<std::size_t>(std::clamp(NFREC, 0, kNhalf));
    for (std::size_t k = stored; k < kNhalf; ++k) FUZZ_CHECK((*SVAL)[k] == kMark);
    if (ISTAT == 999) {
      if (used <= 1) {  // the header line failed, or the file ended before the title
        FUZZ_CHECK(std::all_of(TITLE->begin(), TITLE->end(), [](char c) { return c == '#'; }));
        for (const double v : *SVAL) FUZZ_CHECK(v == kMark);
      }
      break;
    }
    FUZZ_CHECK(used == 2 + value_lines(NFREC));
  }
  return 0;
}
