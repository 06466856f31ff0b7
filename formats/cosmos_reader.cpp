// COSMOS strong-motion data format (V0, V1, V2): text header, integer header, real
// header, comments, then one data block; a file may hold several such records one
// after another (channels, or a V2's acceleration, velocity and displacement).
#include <cmath>
#include <cstdio>

#include "formats/fortran_blocks.h"
#include "formats/readers.h"
#include "formats/text_lines.h"
#include "formats/utc_time.h"

namespace velmo {

namespace {

// " 100 Integer-header values follow on  10 lines, Format= (10I8)"
std::size_t header_block(const TextLines& t, std::size_t n, const char* kind,
                         std::vector<double>& values) {
  // Takes the count from the first field and the layout from the text after "Format=", then reads
  // the values from the next line on. For the line above that is 100 values laid out as 10I8; its
  // "10 lines" is not used. Returns the line after the values, where the next part of the record
  // starts.
  const std::string_view line = t.line(n, std::string("the ") + kind + "-header line");
  const auto fields = split_fields(line);
  std::int64_t count = 0;
  const std::size_t eq = line.find("Format=");
  FieldLayout f;
  if (fields.size() < 2 || !parse_int(fields[0], count) || count < 1 || count > 10000 ||
      !fields[1].starts_with(kind) || eq == std::string_view::npos ||
      !parse_line_format(line.substr(eq + 7), f))
    t.fail(n, std::string("expected \"N ") + kind +
                  "-header values follow on M lines, Format= (..)\"");
  return read_data_values(t, n + 1, static_cast<std::size_t>(count), f, values, kind);
}

// The format's marker for a missing value. The exact comparison works because -999 has an exact
// double form.
bool unknown(double v) {
  return v == -999.0;
}

// One parsed record, with a flag telling the caller whether to keep it.
struct Block {
  RawRecord record;
  bool acceleration = false;
};

// One record from its first text line `n`; returns the line after its End-of-data line.
std::size_t read_block(const TextLines& t, std::size_t n, Block& b) {
  const std::string_view first = t.line(n, "a COSMOS text header");
  // The last "with" on the line is the one before the count: "(Format v01.20 with 13 text lines)"
  // gives 13, the first field after the word.
  const std::size_t with = first.rfind("with");
  std::int64_t text_lines = 0;
  if (first.find("(Format v") == std::string_view::npos || with == std::string_view::npos ||
      !parse_int(split_fields(first.substr(with + 4)).empty()
                     ? std::string_view()
                     : split_fields(first.substr(with + 4))[0],
                 text_lines) ||
      text_lines < 1 || text_lines > 1000)
    t.fail(n, "expected a first line ending \"(Format v01.20 with 13 text lines)\"");
  RawRecord& r = b.record;
  r.format = "cosmos";
  if (t.has(n + 1)) r.title = std::string(trim(t.line(n + 1, "")));
  std::size_t at = n + static_cast<std::size_t>(text_lines);
  std::vector<double> ints, reals;
  // The lines are fetched only so that a file ending inside the text header is reported as such.
  for (std::size_t k = n; k < at; ++k) t.line(k, "the text header lines");
  at = header_block(t, at, "Integer", ints);
  // Kept for the error about the sampling interval, which is checked only after the data has been
  // read.
  const std::size_t real_line = at;
  at = header_block(t, at, "Real", reals);
  // These two minimums cover the fixed positions used below, the highest being ints[44] and
  // reals[61].
  if (ints.size() < 45) t.fail(real_line - 1, "expected at least 45 integer-header values");
  if (reals.size() < 65) t.fail(at - 1, "expected at least 65 real-header values");

  // Comments.
  const std::string_view comment = t.line(at, "the comment line count");
  std::int64_t comments = 0;
  const auto cf = split_fields(comment);
  if (cf.empty() || !parse_int(cf[0], comments) || comments < 0 ||
      comment.find("Comment") == std::string_view::npos)
    t.fail(at, "expected \"N Comment line(s) follow, each starting with a \"|\":\"");
  for (std::int64_t k = 1; k <= comments; ++k) {
    const std::string_view c = t.line(at + static_cast<std::size_t>(k), "a comment line");
    if (c.empty() || c[0] != '|')
      t.fail(at + static_cast<std::size_t>(k), "expected a comment line starting with \"|\"");
  }
  // Steps over the count line as well as the comment lines.
  at += static_cast<std::size_t>(comments) + 1;

  // "   42000 acceleration pts, approx  210 secs, units=cm/sec2(04),Format=(1E15.6)"
  const std::string_view data = t.line(at, "the data header line");
  const auto df = split_fields(data);
  std::int64_t count = 0;
  FieldLayout f;
  const std::size_t fmt = data.find("Format=");
  const std::size_t units = data.find("units=");
  if (df.size() < 2 || !parse_int(df[0], count) || count < 0 || count > 100000000 ||
      fmt == std::string_view::npos || !parse_line_format(data.substr(fmt + 7), f))
    t.fail(at, "expected \"N acceleration pts, approx S secs, units=...(CODE),Format=(..)\"");
  b.acceleration = df[1].starts_with("accel");
  // Int(3) is the fallback. A code in brackets after "units=" takes its place, so
  // "units=cm/sec2(04)" gives 4. The bracket must close before "Format=", or the layout's own
  // brackets could be taken for the code.
  std::int64_t unit_code = static_cast<std::int64_t>(ints[2]);
  if (units != std::string_view::npos) {
    const std::size_t open = data.find('(', units), close = data.find(')', units);
    std::int64_t code = 0;
    if (open != std::string_view::npos && close != std::string_view::npos && open < close &&
        close < fmt && parse_int(data.substr(open + 1, close - open - 1), code))
      unit_code = code;
  }
  switch (unit_code) {
    case 1:
      r.unit = "counts";
      break;
    case 2:
      r.unit = "g";
      break;
    case 3:
      r.unit = "m/s2";
      break;
    case 4:
      r.unit = "cm/s2";
      break;
    default:
      r.unit = "";
      break;  // not an acceleration unit: the user must say
  }
  at = read_data_values(t, at + 1, static_cast<std::size_t>(count), f, r.samples, "data");
  // A count that does not match the data leaves the reader on some other line, so this test
  // catches it.
  const std::string_view end = t.line(at, "the line \"End-of-data for ...\"");
  if (!trim(end).starts_with("End-of-data"))
    t.fail(at, "expected \"End-of-data for ...\" after " + std::to_string(count) +
                   " values (a wrong count?)");

  if (unknown(reals[61]) || !(reals[61] > 0.0))
    t.fail(real_line,
           "expected the sampling interval (ms) in Real(62), found " + std::to_string(reals[61]));
  // The header gives milliseconds: 5 becomes 0.005 s.
  r.dt = reals[61] / 1000.0;
  // Coordinates marked as missing stay unset instead of becoming -999.
  if (!unknown(reals[0])) r.latitude = reals[0];
  if (!unknown(reals[1])) r.longitude = reals[1];
  if (!unknown(reals[2])) r.elevation = reals[2];
  // Int(40)..Int(45): year, day of year, month, day, hour, minute; Real(29) seconds.
  const double sec = reals[28];
  // The date is taken from the year and day of year; the month and day are not consulted. If a
  // needed part is missing, the start time stays unset.
  if (!unknown(ints[39]) && !unknown(ints[40]) && !unknown(ints[43]) && !unknown(ints[44]) &&
      !unknown(sec) && sec >= 0.0 && sec < 61.0) {
    // The seconds are added to the whole minute afterwards: 12.25 becomes 12 s and 250000
    // microseconds. A leap second such as 60.5 thus simply runs into the next minute.
    const auto whole = static_cast<int>(std::floor(sec));
    const auto micro = static_cast<int>(std::llround((sec - whole) * 1e6));
    const auto base =
        utc_microseconds_doy(static_cast<int>(ints[39]), static_cast<int>(ints[40]),
                             static_cast<int>(ints[43]), static_cast<int>(ints[44]), 0, 0);
    if (base) r.start_us = *base + whole * 1000000LL + micro;
  }
  return at + 1;
}

}  // namespace

RawRecord read_cosmos(const std::string& file, std::string_view content,
                      const std::string& channel) {
  const TextLines t(file, content);
  std::vector<RawRecord> accel;
  std::size_t n = 1;
  while (n <= t.size()) {
    // Blank lines between records, or at the end of the file, are not the start of a record.
    if (trim(t.line(n, "")).empty()) {
      ++n;
      continue;
    }
    Block b;
    n = read_block(t, n, b);
    if (b.acceleration) {
      // Only acceleration blocks are numbered. In a file with acceleration, velocity, displacement
      // and acceleration, the last one is channel "2".
      b.record.channel = std::to_string(accel.size() + 1);
      accel.push_back(std::move(b.record));
    }
  }
  if (accel.empty()) t.fail(t.size(), "expected an acceleration data block");
  if (channel.empty()) {
    // With several channels there is no default, so the user has to choose; a single one is taken
    // without asking.
    if (accel.size() > 1)
      throw FormatError(file + ": holds " + std::to_string(accel.size()) +
                        " acceleration channels (1-" + std::to_string(accel.size()) +
                        "); pick one with --channel");
    // The explicit move is needed because an element of a vector is not moved from on return by
    // itself.
    return std::move(accel[0]);
  }
  for (RawRecord& r : accel)
    if (r.channel == channel) return std::move(r);
  throw FormatError(file + ": no acceleration channel \"" + channel + "\" (it holds 1-" +
                    std::to_string(accel.size()) + ")");
}

}  // namespace velmo
