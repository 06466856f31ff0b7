// BHRC (Road, Housing & Urban Development Research Center, Iran; .V1): one file a
// record, three channels (L, V, T) each a block of 13 text lines, 7 integer lines
// and 7 real lines (not read: their last field is cut), the values 10 a line in
// fields of 13 (E13.6) in g/10, and a line "/&". The interval is the duration over
// the count; the file gives the earthquake's origin time but not the record's
// start, so the record has none.
#include <cmath>
#include <cstdio>

#include "formats/fortran_blocks.h"
#include "formats/readers.h"

namespace velmo {

namespace {

constexpr FieldLayout kValues{10, 13};
constexpr std::size_t kTextLines = 13, kHeaderLines = 14;

bool begins_channel(const TextLines& t, std::size_t n) {
  return t.has(n + 6) && t.line(n, "").starts_with("* VOL") &&
         t.line(n + 6, "").starts_with("COMP");
}

// Line 8: "Ahar    Station   38.474 N 47.059 E   Altitude 1360m   Azimuth L 352   T 82".
struct StationLine {
  std::string name;
  std::optional<double> latitude, longitude, elevation, azimuth_l, azimuth_t;
};

StationLine read_station_line(const TextLines& t, std::size_t n) {
  const std::string_view line = t.line(n, "the station line");
  StationLine s;
  const std::size_t at = line.find("Station");
  if (at == std::string_view::npos || trim(line.substr(0, at)).empty())
    t.fail(n, "expected the station name and \"Station LAT N LON E ...\"");
  s.name = std::string(trim(line.substr(0, at)));
  const auto f = split_fields(line.substr(at));
  for (std::size_t i = 1; i + 1 < f.size(); ++i) {
    double v = 0;
    if (!parse_fortran_real(f[i], v)) continue;
    const std::string_view next = f[i + 1];
    if (!s.latitude && (next == "N" || next == "S")) s.latitude = next == "S" ? -v : v;
    if (!s.longitude && (next == "E" || next == "W")) s.longitude = next == "W" ? -v : v;
  }
  for (std::size_t i = 0; i + 1 < f.size(); ++i) {
    if (f[i] == "Altitude" && f[i + 1].ends_with("m")) {
      double v = 0;
      if (parse_fortran_real(f[i + 1].substr(0, f[i + 1].size() - 1), v)) s.elevation = v;
    }
    if (f[i] == "Azimuth" || f[i] == "T") {
      const std::size_t k = f[i] == "Azimuth" ? i + 2 : i + 1;
      double v = 0;
      if (k < f.size() && parse_fortran_real(f[k], v) && (f[i] == "T" || f[i + 1] == "L"))
        (f[i] == "T" ? s.azimuth_t : s.azimuth_l) = normalized_azimuth(v);
    }
  }
  if (!s.latitude || !s.longitude)
    t.fail(n, "expected the station's coordinates such as \"38.474 N 47.059 E\"");
  return s;
}

// Line 11: "NO. OF POINTS =  15616      DURATION =  78.080".
void read_points(const TextLines& t, std::size_t n, std::size_t& count, double& duration) {
  long long c = 0;
  if (std::sscanf(std::string(t.line(n, "")).c_str(), " NO. OF POINTS = %lld DURATION = %lf", &c,
                  &duration) != 2 ||
      c < 1 || c > 100000000 || !(duration > 0.0))
    t.fail(n, "expected \"NO. OF POINTS = N  DURATION = S\"");
  count = static_cast<std::size_t>(c);
}

std::size_t read_channel(const TextLines& t, std::size_t n, RawRecord& r) {
  t.line(n + kTextLines + kHeaderLines - 1, "the 13 text lines and 14 header lines of a channel");
  r.format = "bhrc";
  r.network = "I1";
  r.unit = "g";
  r.scale = 0.1;
  const StationLine s = read_station_line(t, n + 7);
  r.station = s.name;
  r.latitude = s.latitude;
  r.longitude = s.longitude;
  r.elevation = s.elevation;
  std::size_t count = 0;
  double duration = 0;
  read_points(t, n + 10, count, duration);
  if (!contains_nocase(t.line(n + 11, ""), "G/10"))
    t.fail(n + 11, "expected \"UNITS ARE SECONDS AND G/10\"");
  r.dt = duration / static_cast<double>(count);
  // Line 7 "COMP L1": L and T horizontals with their azimuths from line 8, V vertical.
  const auto comp = split_fields(t.line(n + 6, ""));
  const char letter = comp.size() >= 2 ? comp[1][0] : ' ';
  if (letter == 'V') {
    r.channel = channel_code(1.0 / r.dt, true, std::nullopt);
  } else if (letter == 'L' || letter == 'T') {
    r.azimuth = letter == 'L' ? s.azimuth_l : s.azimuth_t;
    r.channel =
        channel_code(1.0 / r.dt, false, r.azimuth, r.azimuth ? 0 : (letter == 'L' ? '1' : '2'));
  } else {
    t.fail(n + 6, "expected \"COMP L\", \"COMP V\" or \"COMP T\"");
  }
  const std::size_t end =
      read_data_values(t, n + kTextLines + kHeaderLines, count, kValues, r.samples, "data");
  for (double& v : r.samples) v *= 0.1;  // g/10
  if (!trim(t.line(end, "the line \"/&\" ending the channel")).starts_with("/&"))
    t.fail(end, "expected the line \"/&\" ending the channel after " + std::to_string(count) +
                    " values (a wrong count?)");
  return end + 1;
}

}  // namespace

RawRecord read_bhrc(const std::string& file, std::string_view content, const std::string& channel) {
  const TextLines t(file, content);
  std::vector<RawRecord> channels;
  std::size_t n = 1;
  while (begins_channel(t, n)) {
    RawRecord r;
    n = read_channel(t, n, r);
    channels.push_back(std::move(r));
  }
  if (channels.empty()) t.fail(1, "expected line 1 \"* VOL...\" and line 7 \"COMP ...\"");
  RawRecord r = pick_channel(file, std::move(channels), channel);
  r.notes.push_back(file +
                    ": the file gives the earthquake's origin time, not the record's start: "
                    "no start time");
  return r;
}

}  // namespace velmo
