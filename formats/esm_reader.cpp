// ESM ASCII: 64 header lines "KEY: value", then one value per line.
#include <cmath>
#include <cstdio>
#include <map>

#include "formats/readers.h"
#include "formats/text_lines.h"
#include "formats/utc_time.h"

namespace velmo {

namespace {

constexpr std::size_t kHeaderLines = 64;

}  // namespace

// Collects the header into a map first, so the keys may come in any order, then checks the values,
// and reads the samples last to compare their number with NDATA. The channel is taken as the
// header gives it.
RawRecord read_esm(const std::string& file, std::string_view content) {
  const TextLines t(file, content);
  std::map<std::string, std::pair<std::string, std::size_t>, std::less<>> keys;
  for (std::size_t n = 1; n <= kHeaderLines; ++n) {
    const std::string_view line = t.line(n, "64 header lines \"KEY: value\"");
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || trim(line.substr(0, colon)).empty())
      t.fail(n, "expected a header line \"KEY: value\"");
    // Assignment lets the last of two equal keys win, together with its line number.
    keys[std::string(trim(line.substr(0, colon)))] = {std::string(trim(line.substr(colon + 1))), n};
  }
  // Returns a copy of the value and its line. A missing key is reported on the last header line,
  // having none of its own.
  auto get = [&](const char* key) -> std::pair<std::string, std::size_t> {
    const auto it = keys.find(key);
    if (it == keys.end()) t.fail(kHeaderLines, std::string("expected the header key ") + key);
    return it->second;
  };
  auto number = [&](const char* key) {
    const auto [text, n] = get(key);
    double v = 0;
    if (!parse_double(text, v))
      t.fail(n, std::string("expected a number for ") + key + ", found \"" + text + "\"");
    return v;
  };
  RawRecord r;
  r.format = "esm";
  r.network = get("NETWORK").first;
  r.station = get("STATION_CODE").first;
  r.channel = get("STREAM").first;
  // Location and elevation are optional. An elevation that is no number is left unset without an
  // error, while latitude and longitude must parse.
  if (keys.count("LOCATION")) r.location = keys.find("LOCATION")->second.first;
  r.latitude = number("STATION_LATITUDE_DEGREE");
  r.longitude = number("STATION_LONGITUDE_DEGREE");
  if (keys.count("STATION_ELEVATION_M")) {
    double v = 0;
    if (parse_double(keys.find("STATION_ELEVATION_M")->second.first, v)) r.elevation = v;
  }
  const auto [type, type_line] = get("DATA_TYPE");
  if (type != "ACCELERATION")
    t.fail(type_line, "expected DATA_TYPE: ACCELERATION, found \"" + type + "\"");
  const auto [units, units_line] = get("UNITS");
  // The spellings of one unit are reduced to one name; a gal is 1 cm/s^2.
  if (units == "cm/s^2" || units == "cm/s2" || units == "gal")
    r.unit = "cm/s2";
  else if (units == "m/s^2" || units == "m/s2")
    r.unit = "m/s2";
  else if (units == "g")
    r.unit = "g";
  else
    t.fail(units_line, "expected UNITS cm/s^2, m/s^2 or g, found \"" + units + "\"");
  r.dt = number("SAMPLING_INTERVAL_S");
  // The negated test refuses NaN as well as zero and negative intervals.
  if (!(r.dt > 0.0))
    t.fail(get("SAMPLING_INTERVAL_S").second, "expected a positive SAMPLING_INTERVAL_S");
  const double ndata = number("NDATA");
  // The range is tested first because casting a huge value or NaN to an integer is undefined. The
  // cast then finds fractions: 12000.5 becomes 12000, differs and is refused.
  if (!(ndata >= 0 && ndata <= 1e8) || ndata != static_cast<double>(static_cast<long long>(ndata)))
    t.fail(get("NDATA").second, "expected a sample count for NDATA");

  // 20190728_160919.870
  const auto [when, when_line] = get("DATE_TIME_FIRST_SAMPLE_YYYYMMDD_HHMMSS");
  // The key must be there, but its value may be empty; the record then has no start time.
  if (!when.empty()) {
    CalendarTime c;
    double sec = 0;
    char rest = 0;
    // The digits run together, so the widths separate them: 20190728_160919.870 gives 2019, 7, 28,
    // 16, 9 and 19.87. The last %c catches trailing text by raising the count to 7.
    if (std::sscanf(when.c_str(), "%4d%2d%2d_%2d%2d%lf%c", &c.year, &c.month, &c.day, &c.hour,
                    &c.minute, &sec, &rest) != 6 ||
        !(sec >= 0.0 && sec < 61.0))
      t.fail(when_line, "expected a time YYYYMMDD_HHMMSS.fff, found \"" + when + "\"");
    c.second = static_cast<int>(sec);
    c.microsecond = static_cast<int>(std::llround((sec - c.second) * 1e6));
    // Rounding a fraction just under one second can give 1000000, which is no valid microsecond
    // count.
    if (c.microsecond >= 1000000) c.microsecond = 999999;
    const auto us = utc_microseconds(c);
    if (!us) t.fail(when_line, "expected a valid time, found \"" + when + "\"");
    r.start_us = us;
  }
  // Moves along with each value, so that a wrong count is reported where the data stop and not at
  // trailing blank lines.
  std::size_t last = kHeaderLines;
  for (std::size_t n = kHeaderLines + 1; n <= t.size(); ++n) {
    const std::string_view line = trim(t.line(n, "values"));
    if (line.empty()) continue;
    double v = 0;
    if (!parse_double(line, v))
      t.fail(n, "expected one number, found \"" + std::string(line) + "\"");
    r.samples.push_back(v);
    last = n;
  }
  // Too many values are refused just like too few, since NDATA must match exactly.
  if (static_cast<double>(r.samples.size()) != ndata)
    t.fail(last, "expected " + std::to_string(static_cast<long long>(ndata)) +
                     " values (NDATA), found " + std::to_string(r.samples.size()));
  return r;
}

}  // namespace velmo
