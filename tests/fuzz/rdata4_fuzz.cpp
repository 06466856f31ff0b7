// read_waveform_record over consecutive records of one text (as fort.2 is read site after site).
//
// Checks per call: ISTAT is 0 or 999; min(NDATA, kNfft) samples are stored (none for
// NDATA <= 0); a failure at the header line leaves every field at its default;
// a record read leaves the stream at the line after its last sample line; only a
// conversion error after the header line ends the run, with the diagnostic of
// unit 2 and fort.2; and a record read is written by write_waveform_record in the line counts of
// the format and reads back to the same header and, to the written decimals, the
// same values.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "records/fields.h"
#include "records/stream.h"
#include "records/waveform_record.h"
#include "tests/fuzz/fuzz_support.h"

namespace velmo::fuzz {
namespace {

constexpr int kMaxRecords = 16;

// A read's results, the samples on their own in the heap (so a store past them is caught).
struct Record : WaveformRecord {
  void read(Stream& s) { static_cast<WaveformRecord&>(*this) = read_waveform_record(s); }
  // The stored samples as a series of kNfft samples (zeros after them).
  std::unique_ptr<Series> series() const {
    auto out = std::make_unique<Series>();
    out->fill(0.0);
    std::copy(WAVE.begin(), WAVE.end(), out->begin());
    return out;
  }
};

std::int64_t sample_lines(std::int32_t n) {
  return n <= 0 ? 1 : (static_cast<std::int64_t>(n) + 4) / 5;
}

bool fits(double v, int w, int d) {
  std::string out;
  format_real_field(v, w, d, out);
  return out[0] != '*' && out.find('N') == std::string::npos && out.find('I') == std::string::npos;
}

bool close(double a, double b, int d) {
  const double ulp = std::nextafter(std::fabs(a), INFINITY) - std::fabs(a);
  return std::fabs(a - b) <= 0.5 * std::pow(10.0, -d) * (1.0 + 1e-9) + 4.0 * ulp;
}

void write_and_read_back(const Record& r) {
  if (r.NDATA > kNfft) return;
  const auto n = static_cast<std::size_t>(std::max(r.NDATA, 0));
  if (!fits(r.DTREC, 8, 3)) return;
  for (const double v : r.RHEAD) {
    if (!fits(v, 15, 8)) return;
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (!fits(r.WAVE[k], 15, 8)) return;
  }
  Stream out(102, "out.dat");
  out.attach_text({});
  write_waveform_record(out, r.TITLE, r.DTREC, r.IHD2, r.NDATA, r.IHD4, r.IHEAD, r.RHEAD,
                        *r.series(), 0);
  const std::string& text = out.output();
  const auto lines = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
  FUZZ_CHECK(lines == 8 + sample_lines(r.NDATA));
  FUZZ_CHECK(text.ends_with("\r\n"));

  Stream in(2, "out.dat");
  in.attach_text(text);
  Record back;
  back.read(in);
  FUZZ_CHECK(back.ISTAT == 0);
  FUZZ_CHECK(static_cast<std::int64_t>(in.line_number()) == lines);
  FUZZ_CHECK(back.IHD2 == r.IHD2 && back.NDATA == r.NDATA && back.IHD4 == r.IHD4);
  FUZZ_CHECK(back.TITLE == r.TITLE);
  FUZZ_CHECK(back.IHEAD == r.IHEAD);
  FUZZ_CHECK(close(r.DTREC, back.DTREC, 3));
  for (std::size_t k = 0; k < 20; ++k) FUZZ_CHECK(close(r.RHEAD[k], back.RHEAD[k], 8));
  FUZZ_CHECK(back.WAVE.size() == n);
  for (std::size_t k = 0; k < n; ++k) FUZZ_CHECK(close(r.WAVE[k], back.WAVE[k], 8));
}

}  // namespace
}  // namespace velmo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo::fuzz;
  reset_console();
  velmo::Stream s(2, "fort.2");
  s.attach_text(input_text(data, size));
  Record r;
  for (int call = 0; call < kMaxRecords; ++call) {
    r = Record{};
    const auto start = static_cast<std::int64_t>(s.line_number());
    try {
      r.read(s);
    } catch (const velmo::RunStop& stop) {
      check_fatal(stop, 2, "fort.2");
      FUZZ_CHECK(stop.message.starts_with("input conversion error"));
      FUZZ_CHECK(static_cast<std::int64_t>(s.line_number()) >= start + 2);  // after the header
      break;
    }
    const std::int64_t used = static_cast<std::int64_t>(s.line_number()) - start;
    FUZZ_CHECK(r.ISTAT == 0 || r.ISTAT == 999);
    FUZZ_CHECK(console_sink().str().empty());
    const auto stored = static_cast<std::size_t>(std::clamp(r.NDATA, 0, velmo::kNfft));
    if (r.ISTAT == 999) {
      if (used <= 1) {  // the header line failed, or the file ended before the title
        FUZZ_CHECK(std::all_of(r.TITLE.begin(), r.TITLE.end(), [](char c) { return c == 0; }));
        FUZZ_CHECK(
            std::all_of(r.IHEAD.begin(), r.IHEAD.end(), [](std::int32_t v) { return v == 0; }));
        FUZZ_CHECK(std::all_of(r.RHEAD.begin(), r.RHEAD.end(), [](double v) { return v == 0.0; }));
        FUZZ_CHECK(std::all_of(r.WAVE.begin(), r.WAVE.end(), [](double v) { return v == 0.0; }));
      }
      break;
    }
    FUZZ_CHECK(r.WAVE.size() == stored);
    FUZZ_CHECK(used == 8 + sample_lines(r.NDATA));
    write_and_read_back(r);
  }
  return 0;
}
