// CSMIP / DMG volume 1 and 2 (California's strong-motion records): one file per
// station, every channel a block of its own, one after another.
//
// Volume 2 (corrected) channel: 25 text lines, 100 integers (16I5), 100 reals
// (8F10), then the acceleration, velocity and displacement blocks, each a header
// line and its values, and a line "/&". Only the acceleration block is taken; it
// is in cm/s². Volume 1 (uncorrected) channel: 13 text lines, 100 integers, 50
// reals, then single values in g (digital recorders) or time-value pairs in g/10
// (film). The offset of volume 1 data is kept as the file holds it (its mean is
// not removed).
#include <cctype>
#include <cmath>
#include <cstdio>

#include "formats/fortran_blocks.h"
#include "formats/readers.h"
#include "formats/utc_time.h"
#include "tool/number_text.h"

namespace velmo {

namespace {

constexpr double kNone = -999.0;
constexpr FieldLayout kInts{16, 5};
constexpr FieldLayout kReals{8, 10};
constexpr FieldLayout kValues{8, 10};   // V2 data without a format on its header line
constexpr FieldLayout kV1Values{8, 9};  // V1 single values
constexpr FieldLayout kPairs{10, 7};    // V1 film: 5 time-value pairs a line
constexpr std::int64_t kHourUs = 3600LL * 1000000;

bool is_v2_start(std::string_view line) {
  return starts_with_nocase(line, "Corrected accelerogram");
}
bool is_v1_start(std::string_view line) {
  return starts_with_nocase(line, "Uncorrected accelerogram data");
}

// "Start time:  3/29/14, 04:09:34.0 UTC (GPS)", "TRIGGER TIME: 01/17/94, 12:31:04.1 PDT".
// No date on the line: no start time (a note says so).
void read_start_time(const TextLines& t, std::size_t n, RawRecord& r) {
  const std::string line(t.line(n, "the start time line"));
  const std::size_t colon = line.find(':');
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, used = 0;
  double second = 0;
  char zone[8] = {};
  std::string rest = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  for (char& c : rest)
    if (c == ',') c = ' ';
  if (std::sscanf(rest.c_str(), "%d/%d/%d%n", &month, &day, &year, &used) != 3) {
    r.notes.push_back(t.file() + ":" + std::to_string(n) + ": no start time in the file");
    return;
  }
  if (std::sscanf(rest.c_str() + used, " %d:%d:%lf %7s", &hour, &minute, &second, zone) != 4 ||
      !(second >= 0.0 && second < 61.0))
    t.fail(n, "expected a start time M/D/YY, HH:MM:SS.S ZONE, found \"" + std::string(trim(line)) +
                  "\"");
  const std::string z(zone);
  std::int64_t offset = 0;
  if (z == "PDT")
    offset = 7 * kHourUs;
  else if (z == "PST")
    offset = 8 * kHourUs;
  else if (z != "UTC" && z != "GMT")
    t.fail(n,
           "expected the time zone UTC, GMT, PDT or PST after the start time, found \"" + z + "\"");
  CalendarTime c;
  c.year = full_year(year);
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  c.second = static_cast<int>(second);
  c.microsecond = static_cast<int>(std::llround((second - c.second) * 1e6));
  const auto us = utc_microseconds(c);
  if (!us) t.fail(n, "expected a valid start time, found \"" + std::string(trim(line)) + "\"");
  r.start_us = *us + offset;
}

// "Station No. 14403   33.929N, 118.260W ...": code in columns 13-17, latitude
// 21-27, longitude 30-37.
void read_station_line(const TextLines& t, std::size_t n, RawRecord& r) {
  const std::string_view line = t.line(n, "the station line");
  auto cols = [&](std::size_t from, std::size_t to) {
    return from - 1 < line.size() ? line.substr(from - 1, to - from + 1) : std::string_view();
  };
  r.station = std::string(trim(cols(13, 17)));
  if (r.station.empty()) t.fail(n, "expected the station code in columns 13-17");
  r.latitude = parse_hemisphere(cols(21, 27), true);
  r.longitude = parse_hemisphere(cols(30, 37), false);
}

// Network: the second dotted field of a record id "15481673.CI.WLT.--.HN" on
// line 1 (event, network, station, location, channel); otherwise CSMIP's own, CE.
std::string network_of(std::string_view line1) {
  for (const std::string_view word : split_fields(line1)) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (std::size_t dot = word.find('.'); dot != std::string_view::npos;
         from = dot + 1, dot = word.find('.', from))
      parts.push_back(word.substr(from, dot - from));
    parts.push_back(word.substr(from));
    if (parts.size() != 5 || parts[1].empty() || parts[1].size() > 2) continue;
    bool code = true;
    for (const char c : parts[1]) code = code && std::isalnum(static_cast<unsigned char>(c));
    if (code) return std::string(parts[1]);
  }
  return "CE";
}

// Int(27): 0-360 an azimuth (360 north), 500 up, 600 down, 1100/1200 H1/H2.
void read_orientation(const TextLines& t, const HeaderBlock& ints, RawRecord& r) {
  const auto code = ints.get(27, kNone);
  const double rate = 1.0 / r.dt;
  if (code && *code >= 0.0 && *code <= 360.0) {
    r.azimuth = normalized_azimuth(*code);
    r.channel = channel_code(rate, false, r.azimuth);
  } else if (code && (*code == 500.0 || *code == 600.0)) {
    r.channel = channel_code(rate, true, std::nullopt);
  } else if (code && (*code == 1100.0 || *code == 1200.0)) {
    r.channel = channel_code(rate, false, std::nullopt, *code == 1100.0 ? '1' : '2');
  } else {
    t.fail(ints.line_of(27),
           "expected the orientation code in Int(27) (0-360, 500, 600, 1100 "
           "or 1200), found \"" +
               (code ? std::to_string(static_cast<long long>(*code)) : "") + "\"");
  }
}

// A data block's header line: " 15050 points of accel data equally spaced at  .020 sec,
// in cm/sec2. (8f10.6)" or " nnnn POINTS OF ACCEL DATA EQUALLY SPACED AT  .020 SEC.
// (UNITS: CM/SEC/SEC)".
struct DataHeader {
  std::size_t count = 0;
  std::string kind;  // accel, veloc, displ
  std::optional<double> interval;
  FieldLayout layout = kValues;
};

bool parse_data_header(std::string_view line, DataHeader& h) {
  const auto f = split_fields(line);
  std::int64_t count = 0;
  if (f.size() < 4 || !parse_int(f[0], count) || count < 0 || count > 100000000 ||
      !starts_with_nocase(f[1], "points") || !starts_with_nocase(f[2], "of"))
    return false;
  h.count = static_cast<std::size_t>(count);
  h.kind.clear();
  for (std::size_t i = 0; i < 5 && i < f[3].size(); ++i)
    h.kind += static_cast<char>(std::tolower(static_cast<unsigned char>(f[3][i])));
  for (std::size_t i = 4; i + 2 < f.size(); ++i)
    if (starts_with_nocase(f[i], "spaced") && starts_with_nocase(f[i + 1], "at")) {
      double v = 0;
      if (parse_fortran_real(f[i + 2], v)) h.interval = v;
    }
  const std::size_t open = line.rfind('(');
  FieldLayout layout;
  if (open != std::string_view::npos && parse_line_format(line.substr(open), layout))
    h.layout = layout;
  return true;
}

std::size_t read_v2_data(const TextLines& t, std::size_t n, const HeaderBlock& reals,
                         RawRecord& r) {
  const std::string_view line = t.line(n, "the acceleration data header line");
  DataHeader h;
  if (!parse_data_header(line, h) || h.kind != "accel")
    t.fail(n, "expected \"N points of accel data equally spaced at S sec, in cm/sec2.\"");
  if (contains_nocase(line, "cm/sec2") || contains_nocase(line, "cm/sec/sec") ||
      contains_nocase(line, "cm/s2"))
    r.unit = "cm/s2";
  else
    t.fail(n, "expected the acceleration in cm/sec2 on the data header line");
  const auto dt = reals.get(61, kNone);
  if (!dt || !(*dt > 0.0))
    t.fail(reals.line_of(61), "expected the sampling interval (s) in Real(61)");
  if (h.interval && std::fabs(*h.interval - *dt) > 1e-3 * *dt)
    t.fail(n, "expected the interval of Real(61), " + shortest_text(*dt) + " s, found " +
                  shortest_text(*h.interval) + " s");
  r.dt = *dt;
  n = read_data_values(t, n + 1, h.count, h.layout, r.samples, "acceleration");
  // The velocity and displacement blocks are read past, not taken.
  std::vector<double> skipped;
  while (t.has(n) && parse_data_header(t.line(n, ""), h))
    n = read_data_values(t, n + 1, h.count, h.layout, skipped, h.kind.c_str());
  if (!trim(t.line(n, "the line \"/&\" ending the channel")).starts_with("/&"))
    t.fail(n, "expected the line \"/&\" ending the channel after " +
                  std::to_string(r.samples.size()) + " acceleration values (a wrong count?)");
  return n + 1;
}

void check_count(const TextLines& t, const HeaderBlock& ints, std::size_t k, std::size_t count) {
  const auto n = ints.get(k, kNone);
  if (n && *n != 0.0 && *n != static_cast<double>(count))
    t.fail(ints.line_of(k), "expected " + ints.name(k) + " to give the count of the data header, " +
                                std::to_string(count) + ", found " +
                                std::to_string(static_cast<long long>(*n)));
}

std::size_t read_v2_channel(const TextLines& t, std::size_t n, RawRecord& r) {
  t.line(n + 24, "the 25 text lines of a volume 2 channel");
  read_start_time(t, n + 4, r);
  read_station_line(t, n + 5, r);
  r.network = network_of(t.line(n, ""));
  const HeaderBlock ints(t, n + 25, 100, kInts, "Int");
  const HeaderBlock reals(t, ints.end(), 100, kReals, "Real");
  const std::size_t data = reals.end();
  const std::size_t end = read_v2_data(t, data, reals, r);
  check_count(t, ints, 53, r.samples.size());
  if (const auto lat = reals.get(29, kNone); lat && *lat != 0.0) r.latitude = *lat;
  if (const auto lon = reals.get(30, kNone); lon && *lon != 0.0)
    r.longitude = r.longitude && *r.longitude < 0.0 ? -std::fabs(*lon) : *lon;
  read_orientation(t, ints, r);
  return end;
}

// Volume 1 values: single values in g after a data header line, or time-value
// pairs in g/10 (film) straight after the real header.
std::size_t read_v1_data(const TextLines& t, std::size_t n, const HeaderBlock& ints,
                         std::string_view units_line, RawRecord& r) {
  const bool tenths = contains_nocase(units_line, "G/10");
  const std::string_view line = t.line(n, "the acceleration values");
  std::vector<double> values;
  const auto f = split_fields(line);
  std::int64_t count = 0;
  if (f.size() >= 3 && parse_int(f[0], count) && count >= 0 && contains_nocase(line, "points")) {
    // " 13200 Accelerogram points at 200 pts/sec in units of g . Format: (8f9.6)" or
    // "12001 POINTS OF ACCEL DATA EQUALLY SPACED AT .005 SEC.  (UNITS: G)".
    double rate = 0;
    DataHeader h;
    if (parse_data_header(line, h) && h.interval && *h.interval > 0.0)
      rate = 1.0 / *h.interval;
    else if (std::sscanf(std::string(line).c_str(), "%*d %*s points at %lf pts/sec", &rate) != 1)
      rate = 0;
    if (!(rate > 0.0)) t.fail(n, "expected the rate (\"at N pts/sec\") or the interval");
    const std::size_t open = line.rfind('(');
    FieldLayout layout = kV1Values;
    if (open != std::string_view::npos && !parse_line_format(line.substr(open), layout))
      layout = kV1Values;
    r.dt = 1.0 / rate;
    r.unit = "g";
    n = read_data_values(t, n + 1, static_cast<std::size_t>(count), layout, r.samples,
                         "acceleration");
    check_count(t, ints, 33, r.samples.size());
  } else {
    auto c = ints.get(33, kNone);
    if (!c || *c == 0.0) c = ints.get(28, kNone);
    if (!c || !(*c > 1.0) || *c > 1e8)
      t.fail(ints.line_of(33), "expected the count of time-value pairs in Int(33) or Int(28)");
    n = read_time_value_pairs(t, n, static_cast<std::size_t>(*c), kPairs, r);
    r.unit = "g";
  }
  if (tenths) {
    for (double& v : r.samples) v *= 0.1;
    r.scale = 0.1;
  }
  if (t.has(n) && trim(t.line(n, "")).starts_with("/&")) ++n;
  return n;
}

std::size_t read_v1_channel(const TextLines& t, std::size_t n, RawRecord& r) {
  const V1Skeleton v1 = read_v1_skeleton(t, n);
  read_start_time(t, v1.text(4), r);
  read_station_line(t, v1.text(5), r);
  r.network = network_of(t.line(n, ""));
  const std::size_t end = read_v1_data(t, v1.data(), v1.ints, t.line(v1.text(12), ""), r);
  read_orientation(t, v1.ints, r);
  return end;
}

}  // namespace

RawRecord read_csmip(const std::string& file, std::string_view content,
                     const std::string& channel) {
  const TextLines t(file, content);
  const std::string_view first = t.line(1, "a CSMIP volume 1 or 2 file");
  if (starts_with_nocase(first, "Response and Fourier amplitude spectra"))
    t.fail(1, "a volume 3 file holds spectra; expected a volume 1 or 2 record");
  std::vector<RawRecord> channels;
  std::size_t n = 1;
  while (t.has(n)) {
    const std::string_view line = t.line(n, "");
    const bool v2 = is_v2_start(line);
    if (!v2 && !is_v1_start(line)) break;  // the end of the channels
    RawRecord r;
    r.format = "csmip";
    n = v2 ? read_v2_channel(t, n, r) : read_v1_channel(t, n, r);
    channels.push_back(std::move(r));
  }
  if (channels.empty())
    t.fail(1, "expected line 1 \"Corrected accelerogram\" or \"Uncorrected accelerogram data\"");
  return pick_channel(file, std::move(channels), channel);
}

}  // namespace velmo
