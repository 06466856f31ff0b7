// RENADIC (Universidad de Chile, .v1): the volume 1 layout of the accelerogram
// tape formats with film-style data. One file per station; each channel 13 text
// lines, 100 integers, 50 reals, then time-value pairs (10F7.3, 5 pairs a line) in
// g/10, then "/&  ...  END OF DATA FOR CHANNEL n  ...". The times are even: the
// interval is their step. The trigger time is the recorder's clock, marked GMT
// but often local time: it is kept as written, with a warning.
#include <cmath>
#include <cstdio>

#include "formats/fortran_blocks.h"
#include "formats/readers.h"
#include "formats/utc_time.h"

namespace velmo {

namespace {

constexpr FieldLayout kPairs{10, 7};

bool begins_channel(const TextLines& t, std::size_t n) {
  return t.has(n + 7) && trim(t.line(n + 7, "")) == "UNIVERSIDAD DE CHILE - RENADIC";
}

// Text line 4: "TRIGGER TIME: 2/27/2010 2:46:22.000 GMT" (month/day/year);
// 1/1/1980 0:00:00.000 means none.
void read_trigger_time(const TextLines& t, std::size_t n, RawRecord& r) {
  const std::string line(t.line(n, "the trigger time line"));
  const std::size_t colon = line.find(':');
  CalendarTime c;
  double sec = 0;
  if (colon == std::string::npos ||
      std::sscanf(line.c_str() + colon + 1, "%d/%d/%d %d:%d:%lf", &c.month, &c.day, &c.year,
                  &c.hour, &c.minute, &sec) != 6 ||
      !(sec >= 0.0 && sec < 61.0))
    t.fail(n, "expected \"TRIGGER TIME: M/D/YYYY H:MM:SS.SSS GMT\", found \"" +
                  std::string(trim(line)) + "\"");
  c.year = full_year(c.year);
  c.second = static_cast<int>(sec);
  c.microsecond = std::min(999999, static_cast<int>(std::llround((sec - c.second) * 1e6)));
  if (c.year == 1980 && c.month == 1 && c.day == 1 && c.hour == 0 && c.minute == 0 && sec == 0.0) {
    r.notes.push_back(t.file() + ":" + std::to_string(n) + ": no trigger time (1/1/1980)");
    return;
  }
  const auto us = utc_microseconds(c);
  if (!us) t.fail(n, "expected a valid trigger time, found \"" + std::string(trim(line)) + "\"");
  r.start_us = us;
  r.notes.push_back(t.file() + ":" + std::to_string(n) +
                    ": the trigger time is the recorder's clock; marked GMT, it may be local time");
}

// Text line 5: "STATION NO.   17.643S   71.342W  QDR ..."; 0.000N 0.000E means unknown.
void read_coordinates(const TextLines& t, std::size_t n, RawRecord& r) {
  std::optional<double> lat, lon;
  for (const std::string_view w : split_fields(t.line(n, ""))) {
    if (!lat) {
      lat = parse_hemisphere(w, true);
    } else if (!lon) {
      lon = parse_hemisphere(w, false);
    }
  }
  if (lat && lon && !(*lat == 0.0 && *lon == 0.0)) {
    r.latitude = lat;
    r.longitude = lon;
  }
}

// Text line 7 "CHAN  1: EW", in later files "CHAN  1: EW       (STA CHN:  1)": the
// first word after the colon names the component (EW 90°, NS and NZ 0°, V and Z
// vertical, L and T horizontals of unknown azimuth); the station's own channel
// number, where given, goes into the record's title. false for INTC (a channel of
// zeros).
bool read_channel_word(const TextLines& t, std::size_t n, RawRecord& r) {
  const std::string_view line = t.line(n, "");
  const std::size_t colon = line.find(':');
  const std::string_view rest = colon == std::string_view::npos ? "" : line.substr(colon + 1);
  const auto words = split_fields(rest);
  const std::string word(words.empty() ? "" : words[0]);
  const double rate = 1.0 / r.dt;
  if (word == "INTC") return false;
  if (word == "EW" || word == "NS" || word == "NZ") {
    r.azimuth = word == "EW" ? 90.0 : 0.0;
    r.channel = channel_code(rate, false, r.azimuth);
  } else if (word == "V" || word == "Z") {
    r.channel = channel_code(rate, true, std::nullopt);
  } else if (word == "L" || word == "T") {
    r.channel = channel_code(rate, false, std::nullopt, word == "L" ? '1' : '2');
  } else {
    t.fail(n,
           "expected a channel word EW, NS, NZ, V, Z, L, T or INTC after \"CHAN  n:\", found \"" +
               std::string(trim(rest)) + "\"");
  }
  // "(STA CHN:  1)"
  const std::size_t sta = rest.find("STA CHN:");
  std::int64_t number = 0;
  if (sta != std::string_view::npos) {
    const std::string_view after = rest.substr(sta + 8);
    if (!parse_int(after.substr(0, after.find(')')), number) || number < 1)
      t.fail(n, "expected \"(STA CHN: n)\" after the channel word, found \"" +
                    std::string(trim(rest.substr(sta))) + "\"");
    r.title = "station channel " + std::to_string(number);
  }
  return true;
}

// Text line 11: "NO. OF POINTS =   6900  RECORD LENGTH = 69.000 SEC".
std::size_t point_count(const TextLines& t, std::size_t n, const HeaderBlock& ints) {
  long long count = 0;
  if (std::sscanf(std::string(t.line(n, "")).c_str(), " NO. OF POINTS = %lld", &count) != 1 ||
      count < 2 || count > 100000000)
    t.fail(n, "expected \"NO. OF POINTS = N  RECORD LENGTH = S SEC\"");
  const auto repeated = ints.get(28, -999.0);
  if (repeated && *repeated != static_cast<double>(count))
    t.fail(ints.line_of(28), "expected Int(28) to repeat the count of line " + std::to_string(n) +
                                 ", " + std::to_string(count) + ", found " +
                                 std::to_string(static_cast<long long>(*repeated)));
  return static_cast<std::size_t>(count);
}

// One channel from its first line; false in `kept` for an INTC channel.
std::size_t read_channel(const TextLines& t, std::size_t n, RawRecord& r, bool& kept) {
  const V1Skeleton v1 = read_v1_skeleton(t, n);
  r.format = "renadic";
  r.network = "C";
  r.unit = "g";
  r.scale = 0.1;
  // The serial number that ends text line 6 ("NAME S/N nnn") names the station.
  const auto words = split_fields(t.line(v1.text(6), ""));
  if (words.size() < 2 || words[words.size() - 2] != "S/N")
    t.fail(v1.text(6), "expected the station name and \"S/N nnn\"");
  r.station = std::string(words.back());
  read_trigger_time(t, v1.text(4), r);
  read_coordinates(t, v1.text(5), r);
  const std::size_t count = point_count(t, v1.text(11), v1.ints);
  std::size_t end = read_time_value_pairs(t, v1.data(), count, kPairs, r);
  for (double& v : r.samples) v *= 0.1;  // g/10
  kept = read_channel_word(t, v1.text(7), r);
  const std::string_view last = t.line(end, "the line \"/& ... END OF DATA FOR CHANNEL\"");
  if (!trim(last).starts_with("/&"))
    t.fail(end, "expected the line \"/& ... END OF DATA FOR CHANNEL\" after " +
                    std::to_string(count) + " pairs (a wrong count?)");
  return end + 1;
}

}  // namespace

RawRecord read_renadic(const std::string& file, std::string_view content,
                       const std::string& channel) {
  const TextLines t(file, content);
  std::vector<RawRecord> channels;
  std::size_t n = 1;
  bool any = false;
  while (begins_channel(t, n)) {
    RawRecord r;
    bool kept = true;
    n = read_channel(t, n, r, kept);
    any = true;
    if (kept) channels.push_back(std::move(r));
  }
  if (!any) t.fail(8, "expected line 8 \"UNIVERSIDAD DE CHILE - RENADIC\"");
  return pick_channel(file, std::move(channels), channel);
}

}  // namespace velmo
