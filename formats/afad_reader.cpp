// Turkey AFAD (formerly NSMN) ASCII: 18 header lines, a label in columns 1-24 and
// ':' in column 25 (ISO-8859-1 text), then one row a sample: N-S, E-W and U-D
// separated by blanks, in gal. The record time (day/month/year, UTC) is the first
// sample's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "formats/fortran_blocks.h"
#include "formats/readers.h"
#include "formats/utc_time.h"

namespace velmo {

namespace {

constexpr std::size_t kHeaderLines = 18;

using Labels = std::map<std::string, std::pair<std::string, std::size_t>, std::less<>>;

Labels read_labels(const TextLines& t) {
  Labels labels;
  for (std::size_t n = 2; n < kHeaderLines; ++n) {
    const std::string_view line = t.line(n, "the 18 header lines");
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    labels.emplace(std::string(trim(line.substr(0, colon))),
                   std::make_pair(std::string(trim(line.substr(colon + 1))), n));
  }
  t.line(kHeaderLines, "the column titles \"N-S  E-W  U-D\"");
  return labels;
}

// The reference points into `l`, so the map must outlive it. A missing label has no line of its
// own and is reported at the last header line.
const std::pair<std::string, std::size_t>& label(const TextLines& t, const Labels& l,
                                                 const char* name) {
  const auto it = l.find(name);
  if (it == l.end())
    t.fail(kHeaderLines, std::string("expected the header line \"") + name + " : ...\"");
  return it->second;
}

// "38.99478N-29.40040E": the '-' separates latitude and longitude.
void read_coordinates(const TextLines& t, const Labels& l, RawRecord& r) {
  // In "38.99478N-29.40040E" the first N or S is at index 8: the latitude is "38.99478N" and the
  // rest "-29.40040E". One leading '-' is dropped there, because it is a separator and would
  // otherwise look like the sign of the longitude. Text without N or S leaves the latitude empty
  // and fails below.
  const auto& [text, n] = label(t, l, "STATION COORDINATES");
  const std::size_t ns = text.find_first_of("NS");
  const auto lat =
      ns == std::string::npos ? std::nullopt : parse_hemisphere(text.substr(0, ns + 1), true);
  std::string rest = ns == std::string::npos ? std::string() : text.substr(ns + 1);
  if (!rest.empty() && rest[0] == '-') rest.erase(0, 1);
  const auto lon = parse_hemisphere(rest, false);
  if (!lat || !lon)
    t.fail(n, "expected coordinates such as 38.99478N-29.40040E, found \"" + text + "\"");
  r.latitude = lat;
  r.longitude = lon;
}

// "20/07/2017 22:31:14.000000 (GMT)"
std::int64_t record_time(const TextLines& t, const Labels& l) {
  // The six fields must all convert; what follows the seconds, such as "(GMT)", is not looked at.
  // The negated range test also turns away a NaN.
  const auto& [text, n] = label(t, l, "RECORD TIME");
  CalendarTime c;
  double sec = 0;
  if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%lf", &c.day, &c.month, &c.year, &c.hour, &c.minute,
                  &sec) != 6 ||
      !(sec >= 0.0 && sec < 61.0))
    t.fail(n, "expected a record time DD/MM/YYYY HH:MM:SS.SSSSSS, found \"" + text + "\"");
  c.second = static_cast<int>(sec);
  // Rounding can reach a full second: 14.9999996 s leaves 0.9999996, which rounds to 1000000
  // microseconds. The clamp to 999999 keeps the field in range without a carry into the seconds.
  c.microsecond = std::min(999999, static_cast<int>(std::llround((sec - c.second) * 1e6)));
  const auto us = utc_microseconds(c);
  if (!us) t.fail(n, "expected a valid record time, found \"" + text + "\"");
  return *us;
}

// Takes the first blank-separated field of the value, so a word after the number does not matter.
double label_number(const TextLines& t, const Labels& l, const char* name) {
  const auto& [text, n] = label(t, l, name);
  double v = 0;
  if (!parse_fortran_real(split_fields(text).empty() ? "" : split_fields(text)[0], v))
    t.fail(n, std::string("expected a number for ") + name + ", found \"" + text + "\"");
  return v;
}

// Line 15 "RAW PGA VALUES (gal) : (N-S) 1.218825 (E-W) 1.207812 (U-D) 0.645862" gives
// the peaks of the values: a peak that differs is said in a note.
void check_peaks(const TextLines& t, const Labels& l, const std::vector<std::vector<double>>& c,
                 std::vector<std::string>& notes) {
  // The check is optional: without the label nothing is compared, and a difference only adds a
  // note, never a failure.
  const auto it = l.find("RAW PGA VALUES (gal)");
  if (it == l.end()) return;
  const auto f = split_fields(it->second.first);
  static constexpr const char* kNames[] = {"(N-S)", "(E-W)", "(U-D)"};
  for (std::size_t k = 0; k < 3; ++k)
    for (std::size_t i = 0; i + 1 < f.size(); ++i) {
      // Each name is looked for among the fields and the number taken from the field after it, so
      // the order in the header is free; c[k] must be in the order of kNames.
      double pga = 0;
      if (f[i] != kNames[k] || !parse_fortran_real(f[i + 1], pga)) continue;
      double peak = 0;
      for (const double v : c[k]) peak = std::max(peak, std::fabs(v));
      // The tolerance allows for the rounding of the printed peak. For 1.218825 it is 0.0001218825
      // + 0.000001, about 0.000123: a computed peak of 1.2189 passes, one of 1.2190 is noted. The
      // small constant keeps a header peak of 0 from demanding an exact match.
      if (std::fabs(peak - std::fabs(pga)) > 1e-4 * std::fabs(pga) + 1e-6)
        notes.push_back(t.file() + ":" + std::to_string(it->second.second) + ": the " + kNames[k] +
                        " peak of the values is " + std::to_string(peak) + " gal, not the " +
                        std::string(f[i + 1]) + " the header gives");
    }
}

}  // namespace

// Header values go into one base record, the rows into three columns, and each column then becomes
// a record of its own from which pick_channel chooses. The row count and the peaks are checked
// while the columns are still whole.
RawRecord read_afad(const std::string& file, std::string_view content, const std::string& channel) {
  const TextLines t(file, content);
  if (trim(t.line(1, "an AFAD file")) != "STRONG GROUND MOTION RECORDS OF TURKIYE")
    t.fail(1, "expected the line \"STRONG GROUND MOTION RECORDS OF TURKIYE\"");
  const Labels l = read_labels(t);
  RawRecord base;
  base.format = "afad";
  base.network = "TK";
  base.unit = "gal";
  base.station = label(t, l, "STATION ID").first;
  if (base.station.empty()) t.fail(label(t, l, "STATION ID").second, "expected a station id");
  read_coordinates(t, l, base);
  // The altitude may be missing or unreadable; the elevation is then left unset and the import
  // goes on.
  if (const auto it = l.find("STATION ALTITUDE (m)"); it != l.end()) {
    double v = 0;
    if (parse_fortran_real(it->second.first, v)) base.elevation = v;
  }
  base.start_us = record_time(t, l);
  base.dt = label_number(t, l, "SAMPLING INTERVAL (sec)");
  if (!(base.dt > 0.0 && base.dt <= 1.0))
    t.fail(label(t, l, "SAMPLING INTERVAL (sec)").second, "expected a sampling interval in s");
  const double count = label_number(t, l, "NUMBER OF DATA");
  if (!(count >= 1 && count <= 1e8) || count != std::floor(count))
    t.fail(label(t, l, "NUMBER OF DATA").second, "expected a sample count");

  std::vector<std::vector<double>> columns(3);
  // Line of the latest data row, so that a wrong count is reported there and not at trailing
  // lines; with no rows it stays at the header's end.
  std::size_t last = kHeaderLines;
  for (std::size_t n = kHeaderLines + 1; t.has(n); ++n) {
    const std::string_view line = t.line(n, "");
    // Such a line is skipped and does not end the loop, so rows after it still count.
    if (ends_file(line)) continue;
    const auto f = split_fields(line);
    if (f.size() != 3)
      t.fail(n, "expected three values (N-S, E-W, U-D), found " + std::to_string(f.size()));
    for (std::size_t k = 0; k < 3; ++k) {
      double v = 0;
      if (!parse_fortran_real(f[k], v))
        t.fail(n, "expected a number, found \"" + std::string(f[k]) + "\"");
      columns[k].push_back(v);
    }
    last = n;
  }
  if (static_cast<double>(columns[0].size()) != count)
    t.fail(last, "expected " + std::to_string(static_cast<long long>(count)) +
                     " rows (NUMBER OF DATA), found " + std::to_string(columns[0].size()));
  check_peaks(t, l, columns, base.notes);
  const double rate = 1.0 / base.dt;
  // Copied after check_peaks, so all three records carry its notes along with the shared header
  // fields.
  std::vector<RawRecord> channels(3, base);
  channels[0].azimuth = 0.0;
  channels[0].channel = channel_code(rate, false, 0.0);
  channels[1].azimuth = 90.0;
  channels[1].channel = channel_code(rate, false, 90.0);
  // The vertical component has no azimuth, so the field is not set.
  channels[2].channel = channel_code(rate, true, std::nullopt);
  for (std::size_t k = 0; k < 3; ++k) channels[k].samples = std::move(columns[k]);
  return pick_channel(file, std::move(channels), channel);
}

}  // namespace velmo
