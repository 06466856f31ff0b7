// USGS SMC (National Strong-Motion Project, .smc): one component a file. 11 text
// lines, 48 integers (8I10), 50 reals (5E15.7), Int(16) comment lines "|", then the
// values, 8 a line in fields of 10 (8E10.4), in cm/s². Uncorrected film records
// (Real(2), the rate, "none") hold time-value pairs instead, Int(17) counting both
// halves. Longitudes are kept with the sign the file gives them.
#include <cmath>

#include "formats/fortran_blocks.h"
#include "formats/readers.h"
#include "formats/utc_time.h"

namespace velmo {

namespace {

constexpr FieldLayout kInts{8, 10};
constexpr FieldLayout kReals{5, 15};
constexpr FieldLayout kValues{8, 10};

// A lone "*" is accepted as a title line too; blanks around the text don't matter, but case does.
bool is_smc_first_line(std::string_view line) {
  const std::string_view l = trim(line);
  return l == "1 UNCORRECTED ACCELEROGRAM" || l == "2 CORRECTED ACCELEROGRAM" || l == "*";
}

// Header integer K as an int; empty where it is absent, has a fraction or lies beyond ±1e9. The
// bound is tested before the cast, because converting a double outside int's range is undefined.
std::optional<int> whole(const HeaderBlock& ints, std::size_t k, double none) {
  const auto v = ints.get(k, none);
  if (!v || std::fabs(*v) > 1e9 || *v != std::floor(*v)) return std::nullopt;
  return static_cast<int>(*v);
}

// Int(2)-Int(7): year, day of year, hour, minute, second, millisecond ("none" 0).
void read_start(const TextLines& t, const HeaderBlock& ints, double none, RawRecord& r) {
  const auto year = whole(ints, 2, none), doy = whole(ints, 3, none);
  const auto hour = whole(ints, 4, none), minute = whole(ints, 5, none);
  // Without year, day, hour or minute the record is still read, with a note and start_us left
  // alone; a missing second counts as 0.
  if (!year || !doy || !hour || !minute) {
    r.notes.push_back(t.file() + ":" + std::to_string(ints.line_of(2)) +
                      ": no start time in the file");
    return;
  }
  const int second = whole(ints, 6, none).value_or(0);
  const auto ms = whole(ints, 7, none);
  // Milliseconds go in as microseconds: 250 becomes 250000. Their range is tested below, so 1000
  // is refused rather than carried into the next second.
  const auto us = utc_microseconds_doy(*year, *doy, *hour, *minute, second, ms.value_or(0) * 1000);
  if (!us || ms.value_or(0) < 0 || ms.value_or(0) > 999)
    t.fail(ints.line_of(2),
           "expected a start time in Int(2)-Int(7) (year, day of year, hour, "
           "minute, second, millisecond)");
  r.start_us = *us;
  if (!ms)
    r.notes.push_back(t.file() +
                      ": the start time has no milliseconds (in film records it is "
                      "the event's minute): not to be trusted to a second");
}

// Int(13): 0 up, 180 down, 90 horizontal with its azimuth in Int(14).
void read_orientation(const TextLines& t, const HeaderBlock& ints, double none, RawRecord& r) {
  const auto vertical = whole(ints, 13, none);
  const auto azimuth = whole(ints, 14, none);
  const double rate = 1.0 / r.dt;
  // The vertical test comes first, so Int(14) is ignored for 0 and 180; with any other Int(13),
  // Int(14) alone decides.
  if (vertical && (*vertical == 0 || *vertical == 180)) {
    r.channel = channel_code(rate, true, std::nullopt);
  } else if (azimuth && *azimuth >= 0 && *azimuth <= 360) {
    r.azimuth = normalized_azimuth(*azimuth);
    r.channel = channel_code(rate, false, r.azimuth);
  } else {
    t.fail(ints.line_of(13),
           "expected Int(13) 0 or 180 (vertical), or an azimuth 0-360 in "
           "Int(14)");
  }
}

std::size_t skip_comments(const TextLines& t, std::size_t n, int comments) {
  for (int k = 0; k < comments; ++k, ++n) {
    const std::string_view c = t.line(n, std::to_string(comments) + " comment lines (Int(16))");
    if (c.empty() || c[0] != '|')
      t.fail(n, "expected comment line " + std::to_string(k + 1) + " of " +
                    std::to_string(comments) + " (Int(16)) beginning \"|\"");
  }
  return n;
}

void read_values(const TextLines& t, std::size_t n, std::size_t count, bool pairs, RawRecord& r) {
  std::vector<double> values;
  const std::size_t end = read_data_values(t, n, count, kValues, values, "data");
  // Text left after COUNT values is refused unless ends_file() accepts it, so a count that is too
  // small can't silently shorten the record.
  if (t.has(end) && !ends_file(t.line(end, "")))
    t.fail(end, "expected the end of the file after " + std::to_string(count) +
                    " values (Int(17)); a wrong count?");
  if (!pairs) {
    r.samples = std::move(values);
    return;
  }
  if (count % 2 != 0) t.fail(n, "expected an even Int(17) for time-value pairs");
  std::vector<double> times, accel;
  // Values alternate time, acceleration: 0, 1.2, 0.01, 1.5 splits into times 0, 0.01 and
  // accelerations 1.2, 1.5.
  for (std::size_t k = 0; k + 1 < values.size(); k += 2) {
    times.push_back(values[k]);
    accel.push_back(values[k + 1]);
  }
  if (!even_from_pairs(t.file(), times, accel, r))
    t.fail(end - 1, "expected increasing times in the time-value pairs");
}

}  // namespace

RawRecord read_smc(const std::string& file, std::string_view content) {
  const TextLines t(file, content);
  if (!is_smc_first_line(t.line(1, "an SMC file")))
    t.fail(1,
           "expected line 1 \"1 UNCORRECTED ACCELEROGRAM\" or \"2 CORRECTED ACCELEROGRAM\" "
           "(velocity, displacement and spectra files are not records)");
  t.line(11, "the 11 text lines");
  RawRecord r;
  r.format = "smc";
  r.unit = "cm/s2";
  const std::string_view code = t.line(3, "");
  r.station = std::string(trim(code.substr(0, std::min<std::size_t>(4, code.size()))));
  if (r.station.empty() || r.station == "*") t.fail(3, "expected the station code in columns 1-4");
  if (contains_nocase(t.line(8, ""), "USGS")) r.network = "US";
  const HeaderBlock ints(t, 12, 48, kInts, "Int");
  const HeaderBlock reals(t, ints.end(), 50, kReals, "Real");
  // Each block's first value defines its own "none", so it is read with at() before get() needs
  // it.
  const double int_none = ints.at(1), real_none = reals.at(1);  // the values meaning "none"
  const auto rate = reals.get(2, real_none);
  // A missing rate marks the time-value form; a rate that is given must be above 0, and 200 gives
  // dt = 0.005.
  const bool pairs = !rate;
  if (rate && !(*rate > 0.0))
    t.fail(reals.line_of(2), "expected the samples per second in Real(2)");
  if (rate) r.dt = 1.0 / *rate;
  r.latitude = reals.get(11, real_none);
  r.longitude = reals.get(12, real_none);
  r.elevation = reals.get(13, real_none);
  const auto comments = whole(ints, 16, int_none);
  const auto count = whole(ints, 17, int_none);
  if (comments && (*comments < 0 || *comments > 100000))
    t.fail(ints.line_of(16), "expected the count of comment lines in Int(16)");
  if (!count || *count < 1 || *count > 100000000)
    t.fail(ints.line_of(17), "expected the sample count in Int(17)");
  const std::size_t data = skip_comments(t, reals.end(), comments.value_or(0));
  read_values(t, data, static_cast<std::size_t>(*count), pairs, r);
  read_start(t, ints, int_none, r);
  // Needs r.dt for the channel code, so it must follow read_values(): a time-value file has no
  // rate in Real(2) from which r.dt could be set earlier.
  read_orientation(t, ints, int_none, r);
  return r;
}

}  // namespace velmo
