// Taiwan CWA (formerly CWB) ASCII: header lines "#Key: value", then one row a
// sample: time (s from the start), U, N, E in fields of the "#Data" format (4F10.3),
// in gal. Times in the header are Taiwan time, UTC+8.
#include <cmath>
#include <cstdio>
#include <map>

#include "formats/fortran_blocks.h"
#include "formats/readers.h"
#include "formats/utc_time.h"
#include "tool/number_text.h"

namespace velmo {

namespace {

// In microseconds. It is subtracted from the header's local time, so 23:50:29 becomes 15:50:29 UTC
// on the same day.
constexpr std::int64_t kTaiwanOffsetUs = 8LL * 3600 * 1000000;
// Times written with three decimals: half the last digit, and a little.
constexpr double kTimeTolerance = 6e-4;  // s

// Each key maps to its trimmed value and the number of its line, so that a bad value can be
// reported where it stands. The transparent std::less<> lets key() look up a plain C string
// without building a std::string.
struct Header {
  std::map<std::string, std::pair<std::string, std::size_t>, std::less<>> keys;
  std::size_t end = 0;  // the first data line
};

// Lines count from 1. Blank lines and '#' lines without a colon, such as the title, are passed
// over; the first other line that does not begin with '#' ends the header. emplace keeps the first
// of two lines with the same key.
Header read_header(const TextLines& t) {
  Header h;
  std::size_t n = 1;
  for (; t.has(n); ++n) {
    const std::string_view line = t.line(n, "");
    if (trim(line).empty()) continue;
    if (line[0] != '#') break;
    // The split is at the first colon, so a value may hold colons itself, as the start time
    // 23:50:29 does.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    h.keys.emplace(std::string(trim(line.substr(1, colon - 1))),
                   std::make_pair(std::string(trim(line.substr(colon + 1))), n));
  }
  h.end = n;
  return h;
}

const std::pair<std::string, std::size_t>& key(const TextLines& t, const Header& h,
                                               const char* name) {
  // A missing key has no line of its own, so the error names the last header line. The reference
  // returned points into h and lasts as long as h does.
  const auto it = h.keys.find(name);
  if (it == h.keys.end())
    t.fail(h.end - 1, std::string("expected the header line \"#") + name + ": ...\"");
  return it->second;
}

double number(const TextLines& t, const Header& h, const char* name) {
  const auto& [text, n] = key(t, h, name);
  double v = 0;
  if (!parse_fortran_real(text, v))
    t.fail(n, std::string("expected a number for #") + name + ", found \"" + text + "\"");
  return v;
}

// "2018/02/06-23:50:29.000" (Taiwan time) as UTC.
std::int64_t start_time(const TextLines& t, const Header& h) {
  const auto& [text, n] = key(t, h, "StartTime(GMT+08)");
  CalendarTime c;
  double sec = 0;
  char rest = 0;
  // The final %c catches text after the seconds: a clean value converts six fields, trailing text
  // makes seven. The negated range test also refuses a NaN.
  if (std::sscanf(text.c_str(), "%d/%d/%d-%d:%d:%lf%c", &c.year, &c.month, &c.day, &c.hour,
                  &c.minute, &sec, &rest) != 6 ||
      !(sec >= 0.0 && sec < 61.0))
    t.fail(n, "expected a start time YYYY/MM/DD-HH:MM:SS.SSS, found \"" + text + "\"");
  c.second = static_cast<int>(sec);
  // Rounding undoes the binary error of the subtraction: 29.001 s gives 1000, not 999. The cap
  // keeps a fraction such as 0.9999996 from becoming 1000000, a full second.
  c.microsecond = std::min(999999, static_cast<int>(std::llround((sec - c.second) * 1e6)));
  const auto us = utc_microseconds(c);
  if (!us) t.fail(n, "expected a valid start time, found \"" + text + "\"");
  return *us - kTaiwanOffsetUs;
}

}  // namespace

RawRecord read_cwa(const std::string& file, std::string_view content, const std::string& channel) {
  const TextLines t(file, content);
  if (trim(t.line(1, "the line \"#Earthquake Information\"")) != "#Earthquake Information")
    t.fail(1, "expected the line \"#Earthquake Information\"");
  const Header h = read_header(t);
  RawRecord base;
  base.format = "cwa";
  base.network = "TW";
  base.unit = "gal";
  base.station = key(t, h, "StationCode").first;
  if (base.station.empty()) t.fail(key(t, h, "StationCode").second, "expected a station code");
  base.longitude = number(t, h, "StationLongitude(E)");
  base.latitude = number(t, h, "StationLatitude(N)");
  const double rate = number(t, h, "SampleRate(Hz)");
  // Written as a negation so that a NaN fails too; the rate is a divisor just below.
  if (!(rate > 0.0 && rate <= 1e5))
    t.fail(key(t, h, "SampleRate(Hz)").second, "expected a sampling rate in Hz");
  base.dt = 1.0 / rate;
  base.start_us = start_time(t, h);
  // Four fields of ten columns hold when there is no #Data line. A given format may change the
  // width but must keep four fields a row.
  FieldLayout layout{4, 10};
  if (const auto it = h.keys.find("Data"); it != h.keys.end())
    if (!parse_line_format("(" + it->second.first + ")", layout) || layout.per_line != 4)
      t.fail(it->second.second, "expected #Data: 4F10.3 (time and three values a row)");

  std::vector<std::vector<double>> columns(4);
  std::size_t last = h.end;
  for (std::size_t n = h.end; t.has(n); ++n) {
    const std::string_view line = t.line(n, "");
    if (ends_file(line)) continue;
    for (std::size_t k = 0; k < 4; ++k) {
      double v = 0;
      const std::string_view f = fixed_field(line, layout, k);
      if (!parse_fortran_real(f, v))
        t.fail(n, "expected " + std::string(k == 0 ? "the time" : "a value") + " in columns " +
                      std::to_string(k * layout.width + 1) + "-" +
                      std::to_string((k + 1) * layout.width) + ", found \"" + std::string(trim(f)) +
                      "\"");
      columns[k].push_back(v);
    }
    // Counted from the first row and not from the row before, so rounding does not add up. At 200
    // Hz from 0 s, the third row must read 0.010.
    const double expected =
        columns[0].front() + static_cast<double>(columns[0].size() - 1) * base.dt;
    if (std::fabs(columns[0].back() - expected) > kTimeTolerance)
      t.fail(n, "expected the time " + shortest_text(expected) + " s (#SampleRate(Hz) " +
                    shortest_text(rate) + "), found " + shortest_text(columns[0].back()));
    last = n;
  }
  if (columns[0].empty()) t.fail(h.end, "expected rows of time, U, N, E");
  // The key is optional, and a value that is no number is ignored. One row of slack is left: 90 s
  // at 200 Hz accepts 17999 to 18001 rows.
  if (const auto it = h.keys.find("RecordLength(sec)"); it != h.keys.end()) {
    double length = 0;
    if (parse_fortran_real(it->second.first, length) &&
        std::fabs(length * rate - static_cast<double>(columns[0].size())) > 1.0)
      t.fail(last, "expected " + std::to_string(std::llround(length * rate)) +
                       " rows (#RecordLength(sec) x #SampleRate(Hz)), found " +
                       std::to_string(columns[0].size()));
  }
  // The three records start as copies of base, sharing station, interval and start. The vertical
  // one keeps its azimuth unset.
  std::vector<RawRecord> channels(3, base);
  channels[0].channel = channel_code(rate, true, std::nullopt);
  channels[1].azimuth = 0.0;
  channels[1].channel = channel_code(rate, false, 0.0);
  channels[2].azimuth = 90.0;
  channels[2].channel = channel_code(rate, false, 90.0);
  // Column 0 is the time, which was needed for the check only, so channel k takes column k + 1.
  for (std::size_t k = 0; k < 3; ++k) channels[k].samples = std::move(columns[k + 1]);
  return pick_channel(file, std::move(channels), channel);
}

}  // namespace velmo
