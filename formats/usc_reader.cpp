// USC volume 1 (University of Southern California, Los Angeles network): film
// records, one or more channels a file, each the volume 1 skeleton (13 text lines,
// 100 integers, 50 reals) and then time-value pairs in g/10, the first time in 8
// columns and then 9 fields of 7 (5 pairs a line). The times are uneven: the
// values are interpolated linearly onto their mean interval (with a warning). The
// start time is the event's minute (Int(22)-Int(25)), not the trigger's.
#include <cmath>
#include <cstdio>

#include "formats/fortran_blocks.h"
#include "formats/readers.h"
#include "formats/utc_time.h"

namespace velmo {

namespace {

constexpr double kNone = -999.0;
constexpr FieldLayout kPairs{10, 7, 8};

bool begins_channel(std::string_view line) {
  return line.find("OF UNCORRECTED ACCELEROGRAM DATA OF") != std::string_view::npos;
}

std::optional<int> whole(const HeaderBlock& ints, std::size_t k) {
  const auto v = ints.get(k, kNone);
  if (!v || std::fabs(*v) > 1e9 || *v != std::floor(*v)) return std::nullopt;
  return static_cast<int>(*v);
}

// Int(10)-Int(12) latitude, Int(13)-Int(15) longitude (west, written positive) in
// degrees, minutes, seconds.
void read_coordinates(const HeaderBlock& ints, RawRecord& r) {
  std::optional<int> v[6];
  for (std::size_t k = 0; k < 6; ++k) v[k] = whole(ints, 10 + k);
  for (const auto& x : v)
    if (!x || *x < 0) return;
  if (*v[0] == 0 && *v[3] == 0) return;
  r.latitude = *v[0] + *v[1] / 60.0 + *v[2] / 3600.0;
  r.longitude = -(*v[3] + *v[4] / 60.0 + *v[5] / 3600.0);
}

// Int(22)-Int(25): month, day, year, hhmm GMT of the event.
void read_event_minute(const TextLines& t, const HeaderBlock& ints, RawRecord& r) {
  const auto month = whole(ints, 22), day = whole(ints, 23), year = whole(ints, 24),
             hhmm = whole(ints, 25);
  if (!month || !day || !year || !hhmm || *month == 0) {
    r.notes.push_back(t.file() + ":" + std::to_string(ints.line_of(22)) +
                      ": no start time in the file");
    return;
  }
  CalendarTime c;
  c.year = full_year(*year);
  c.month = *month;
  c.day = *day;
  c.hour = *hhmm / 100;
  c.minute = *hhmm % 100;
  const auto us = utc_microseconds(c);
  if (!us)
    t.fail(ints.line_of(22), "expected the event's month, day, year and hhmm in Int(22)-Int(25)");
  r.start_us = us;
  r.notes.push_back(t.file() +
                    ": the start time is the event's minute (Int(22)-Int(25)), not "
                    "the record's trigger");
}

// Int(27): an azimuth 0-360, 400/500/600 vertical (up, down), 700 longitudinal,
// 800 transverse (azimuth unknown).
void read_orientation(const TextLines& t, const HeaderBlock& ints, RawRecord& r) {
  const auto code = whole(ints, 27);
  const double rate = 1.0 / r.dt;
  if (code && *code >= 0 && *code <= 360) {
    r.azimuth = normalized_azimuth(*code);
    r.channel = channel_code(rate, false, r.azimuth);
  } else if (code && (*code == 400 || *code == 500 || *code == 600)) {
    r.channel = channel_code(rate, true, std::nullopt);
  } else if (code && (*code == 700 || *code == 800)) {
    r.channel = channel_code(rate, false, std::nullopt, *code == 700 ? '1' : '2');
  } else {
    t.fail(ints.line_of(27),
           "expected the orientation in Int(27) (0-360, 400, 500, 600, 700 or "
           "800)");
  }
}

std::size_t read_channel(const TextLines& t, std::size_t n, RawRecord& r) {
  const V1Skeleton v1 = read_v1_skeleton(t, n);
  r.format = "usc";
  r.network = "LA";
  r.unit = "g";
  const std::string_view station = t.line(v1.text(5), "");
  const std::size_t hash = station.find("USC#");
  const auto number = whole(v1.ints, 9);
  if (hash != std::string_view::npos && !split_fields(station.substr(hash + 4)).empty())
    r.station = std::string(split_fields(station.substr(hash + 4))[0]);
  else if (number)
    r.station = std::to_string(*number);
  else
    t.fail(v1.text(5), "expected \"STATION USC# nnnn\" or the station number in Int(9)");
  read_coordinates(v1.ints, r);
  const auto count = whole(v1.ints, 28);
  if (!count || *count < 2 || *count > 100000000)
    t.fail(v1.ints.line_of(28), "expected the count of time-value pairs in Int(28)");
  const std::size_t end =
      read_time_value_pairs(t, v1.data(), static_cast<std::size_t>(*count), kPairs, r);
  // Real(5): the unit of the values as a fraction of g (0.1 for g/10).
  const auto unit = v1.reals.get(5, kNone);
  const double fraction = unit && *unit > 0.0                                ? *unit
                          : contains_nocase(t.line(v1.text(12), ""), "G/10") ? 0.1
                                                                             : 1.0;
  if (fraction != 1.0) {
    for (double& v : r.samples) v *= fraction;
    r.scale = fraction;
  }
  read_event_minute(t, v1.ints, r);
  read_orientation(t, v1.ints, r);
  return t.has(end) && trim(t.line(end, "")).starts_with("/&") ? end + 1 : end;
}

}  // namespace

RawRecord read_usc(const std::string& file, std::string_view content, const std::string& channel) {
  const TextLines t(file, content);
  const std::string_view first = t.line(1, "a USC volume 1 file");
  if (!begins_channel(first)) {
    if (t.has(2) && begins_channel(t.line(2, "")))
      t.fail(1, "a USC corrected file; expected an uncorrected (volume 1) one");
    t.fail(1, "expected line 1 \"... OF UNCORRECTED ACCELEROGRAM DATA OF ...\"");
  }
  std::vector<RawRecord> channels;
  std::size_t n = 1;
  while (t.has(n) && begins_channel(t.line(n, ""))) {
    RawRecord r;
    n = read_channel(t, n, r);
    channels.push_back(std::move(r));
  }
  // Values where the next channel or the end should be: the count was short.
  double v = 0;
  if (t.has(n) && parse_fortran_real(fixed_field(t.line(n, ""), kPairs, 0), v))
    t.fail(n, "expected the next channel or the end of the file, found values (a wrong count?)");
  return pick_channel(file, std::move(channels), channel);
}

}  // namespace velmo
