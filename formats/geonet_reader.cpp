// GeoNet New Zealand volume 1 and 2 (.V1A uncorrected, .V2A corrected): one file
// per station, three channels each a block of 16 text lines, 40 integers (10I8),
// 60 reals (10F8), then the acceleration values (10F8) and, in a V2A, the velocity
// and displacement blocks of the same layout. No end line. Samples in mm/s²
// (turned into cm/s² here). A V2A's first sample is Int(32) samples before the
// recorder's buffer start, which its header gives.
#include <cmath>

#include "formats/fortran_blocks.h"
#include "formats/readers.h"
#include "formats/utc_time.h"
#include "tool/number_text.h"

namespace velmo {

namespace {

constexpr FieldLayout kInts{10, 8};
constexpr FieldLayout kReals{10, 8};
constexpr FieldLayout kValues{10, 8};
constexpr double kMmToCm = 0.1;

bool begins_channel(std::string_view line) {
  return contains_nocase(line, "GNS Science") && contains_nocase(line, "accelerogram");
}

int whole(const TextLines& t, const HeaderBlock& ints, std::size_t k) {
  const double v = ints.at(k);
  if (!(std::fabs(v) < 1e9) || v != std::floor(v))
    t.fail(ints.line_of(k), "expected an integer in " + ints.name(k));
  return static_cast<int>(v);
}

// Int(9), Int(10), Int(19), Int(20), Int(39), Int(40): year, month, day, hour,
// minute and milliseconds of the minute of the buffer start (UTC).
std::int64_t buffer_start(const TextLines& t, const HeaderBlock& ints) {
  CalendarTime c;
  c.year = whole(t, ints, 9);
  c.month = whole(t, ints, 10);
  c.day = whole(t, ints, 19);
  c.hour = whole(t, ints, 20);
  c.minute = whole(t, ints, 39);
  const int ms = whole(t, ints, 40);
  const auto us = utc_microseconds(c);
  if (!us || ms < 0 || ms >= 61000)
    t.fail(ints.line_of(9),
           "expected the buffer start in Int(9), Int(10), Int(19), Int(20), "
           "Int(39) and Int(40)");
  return *us + static_cast<std::int64_t>(ms) * 1000;
}

// The interval written on line 11: "... at intervals of 0.005 s" (V1A) or "...
// data at 0.020 sec intervals" (V2A).
std::optional<double> interval_in_text(std::string_view line) {
  const auto f = split_fields(line);
  for (std::size_t i = 0; i + 1 < f.size(); ++i)
    if (f[i] == "of" || f[i] == "at") {
      double v = 0;
      if (parse_fortran_real(f[i + 1], v) && (i == 0 || f[i - 1] != "units")) return v;
    }
  return std::nullopt;
}

void read_sampling(const TextLines& t, std::size_t n, const HeaderBlock& reals, RawRecord& r) {
  const double dt = reals.at(26);
  if (!(dt > 0.0)) t.fail(reals.line_of(26), "expected this file's sampling interval in Real(26)");
  const auto written = interval_in_text(t.line(n + 10, ""));
  if (written && std::fabs(*written - dt) > 1e-3 * dt)
    t.fail(n + 10, "expected the interval of Real(26), " + shortest_text(dt) + " s, found " +
                       shortest_text(*written) + " s");
  r.dt = dt;
}

// Line 13 "Component N10E  Longitudinal ..." or "Component Up ...".
void read_component(const TextLines& t, std::size_t n, RawRecord& r) {
  const auto f = split_fields(t.line(n + 12, ""));
  const auto dir = f.size() >= 2 ? parse_compass(f[1]) : std::nullopt;
  if (!dir) t.fail(n + 12, "expected \"Component\" and a direction such as N10E, S62W or Up");
  if (!dir->vertical) r.azimuth = dir->azimuth;
  r.channel = channel_code(1.0 / r.dt, dir->vertical, r.azimuth);
}

void read_coordinates(const HeaderBlock& ints, const HeaderBlock& reals, RawRecord& r) {
  const double lat = reals.at(11), lon = reals.at(12);
  if (lat > 0.0 && lon > 0.0) {
    r.latitude = -lat;  // written positive, south
    r.longitude = lon;
    return;
  }
  const double d = ints.at(21), m = ints.at(22), s = ints.at(23);
  const double e = ints.at(24), em = ints.at(25), es = ints.at(26);
  if (d > 0.0 && e > 0.0) {
    r.latitude = -(d + m / 60.0 + s / 3600.0);
    r.longitude = e + em / 60.0 + es / 3600.0;
  }
}

// The count of a data block from its header value; negative is refused.
std::size_t block_count(const TextLines& t, const HeaderBlock& ints, std::size_t k) {
  const int c = whole(t, ints, k);
  if (c < 0 || c > 100000000) t.fail(ints.line_of(k), "expected a sample count in " + ints.name(k));
  return static_cast<std::size_t>(c);
}

std::size_t read_channel(const TextLines& t, std::size_t n, RawRecord& r) {
  t.line(n + 15, "the 16 text lines of a channel");
  const bool corrected = !contains_nocase(t.line(n, ""), "Uncorrected accelerogram");
  const auto site = split_fields(t.line(n + 1, ""));
  if (site.size() < 2 || site[0] != "Site") t.fail(n + 1, "expected \"Site CODE ...\"");
  r.station = std::string(site[1]);
  r.network = "NZ";
  const HeaderBlock ints(t, n + 16, 40, kInts, "Int");
  const HeaderBlock reals(t, ints.end(), 60, kReals, "Real");
  read_sampling(t, n, reals, r);
  read_component(t, n, r);
  read_coordinates(ints, reals, r);
  const std::size_t count = block_count(t, ints, 34);
  const auto f = split_fields(t.line(n + 9, ""));
  std::int64_t written = 0;
  if (f.size() >= 4 && f[0] == "Number" && parse_int(f[3], written) &&
      written != static_cast<std::int64_t>(count))
    t.fail(n + 9, "expected the count of Int(34), " + std::to_string(count) + ", found " +
                      std::to_string(written));
  std::size_t at = read_data_values(t, reals.end(), count, kValues, r.samples, "acceleration");
  for (double& v : r.samples) v *= kMmToCm;
  r.scale = kMmToCm;
  r.unit = "cm/s2";
  std::vector<double> skipped;  // the velocity and displacement blocks (V2A)
  at = read_data_values(t, at, block_count(t, ints, 35), kValues, skipped, "velocity");
  at = read_data_values(t, at, block_count(t, ints, 36), kValues, skipped, "displacement");
  r.start_us = buffer_start(t, ints);
  if (corrected) {
    const int prepended = whole(t, ints, 32);
    *r.start_us -= std::llround(prepended * r.dt * 1e6);
  }
  return at;
}

}  // namespace

RawRecord read_geonet(const std::string& file, std::string_view content,
                      const std::string& channel) {
  const TextLines t(file, content);
  std::vector<RawRecord> channels;
  std::size_t n = 1;
  while (t.has(n) && begins_channel(t.line(n, ""))) {
    RawRecord r;
    r.format = "geonet";
    n = read_channel(t, n, r);
    channels.push_back(std::move(r));
  }
  if (channels.empty())
    t.fail(1,
           "expected a first line with \"GNS Science\" and \"Corrected accelerogram\" or "
           "\"Uncorrected accelerogram\"");
  // Values where the next channel or the end should be: the count was short.
  double v = 0;
  if (t.has(n) && parse_fortran_real(fixed_field(t.line(n, ""), kValues, 0), v))
    t.fail(n,
           "expected the next channel's first line (\"GNS Science ...\") or the end of the "
           "file, found values (a wrong count?)");
  return pick_channel(file, std::move(channels), channel);
}

}  // namespace velmo
