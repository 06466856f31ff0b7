/*
 * Cuts fixed-column text into fields, turns them into numbers, and builds from these the header
 * blocks, sample series and channel descriptions that format readers need. Readers move by line
 * number: each block reader takes its first line and gives back the line after its last, which is
 * where the next read starts. Header blocks keep a blank field as NaN, while data blocks stop at a
 * field that does not parse. Time-value pairs pass through the data reader and are then put onto
 * an even grid in a RawRecord. The remaining helpers interpret hemispheres, compass words, years
 * and channel codes without shared state.
 */
#include "formats/fortran_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "formats/import_record.h"

namespace velmo {

namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Times written with three decimals (F7.3) are even when none is further than
// this from the even grid: half the last digit, and a little.
constexpr double kEvenTolerance = 6e-4;  // s

// Gives the 1-based columns of 0-based field k for error messages: with 16 fields of 5, k = 2
// gives "columns 11-15". The column arithmetic must stay the same as in fixed_field, or messages
// would point at the wrong text.
std::string columns_text(const FieldLayout& layout, std::size_t k) {
  const std::size_t first = layout.first_width ? layout.first_width : layout.width;
  const std::size_t col = k == 0 ? 0 : first + (k - 1) * layout.width;
  const std::size_t width = k == 0 ? first : layout.width;
  return "columns " + std::to_string(col + 1) + "-" + std::to_string(col + width);
}

}  // namespace

// "(8f10.6)" gives per_line 8 and width 10; the digits after the point must parse but are then
// dropped. The layout is written only once every check has passed, so a false return leaves the
// caller's layout as it was.
bool parse_line_format(std::string_view text, FieldLayout& f) {
  text = trim(text);
  if (text.size() < 4 || text.front() != '(' || text.back() != ')') return false;
  text = trim(text.substr(1, text.size() - 2));
  std::size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  std::int64_t count = 1, width = 0;
  // Without a repeat count the default of 1 stands: "(F7.3)" is one field of 7.
  if (i > 0 && !parse_int(text.substr(0, i), count)) return false;
  if (i >= text.size()) return false;
  // Clearing bit 0x20 turns a lower-case ASCII letter into its capital.
  const char kind = static_cast<char>(text[i] & ~0x20);
  if (kind != 'I' && kind != 'F' && kind != 'E' && kind != 'G') return false;
  const std::string_view rest = text.substr(i + 1);
  const std::size_t dot = rest.find('.');
  if (!parse_int(rest.substr(0, dot), width)) return false;
  if (dot != std::string_view::npos) {
    std::int64_t d = 0;
    if (!parse_int(rest.substr(dot + 1), d)) return false;
  }
  if (count < 1 || count > 100 || width < 1 || width > 100) return false;
  f.per_line = static_cast<std::size_t>(count);
  f.width = static_cast<std::size_t>(width);
  // Resets a wider first field that a reused layout may still carry.
  f.first_width = 0;
  return true;
}

// The result is a view into `line` and lives no longer than that text. A line ending inside the
// field gives the shorter piece that is there.
std::string_view fixed_field(std::string_view line, const FieldLayout& f, std::size_t k) {
  const std::size_t first = f.first_width ? f.first_width : f.width;
  const std::size_t col = k == 0 ? 0 : first + (k - 1) * f.width;
  const std::size_t width = k == 0 ? first : f.width;
  if (col >= line.size()) return {};
  return line.substr(col, width);
}

bool parse_fortran_real(std::string_view field, double& value) {
  return parse_double(field, value);
}

// Values are numbered by position, so a blank field still takes its place as NaN. 100 values at 16
// a line need (100 + 15) / 16 = 7 lines, and the last gives only 4; text after those is not looked
// at. layout.per_line must be at least 1, since the line count divides by it.
HeaderBlock::HeaderBlock(const TextLines& t, std::size_t first, std::size_t count,
                         const FieldLayout& layout, std::string what)
    : first_(first), layout_(layout), what_(std::move(what)) {
  std::size_t n = first;
  while (values_.size() < count) {
    const std::string_view line =
        t.line(n, std::to_string(count) + " " + what_ + " values (" +
                      std::to_string((count + layout.per_line - 1) / layout.per_line) + " lines)");
    for (std::size_t k = 0; k < layout.per_line && values_.size() < count; ++k) {
      const std::string_view field = fixed_field(line, layout, k);
      double v = std::numeric_limits<double>::quiet_NaN();
      if (!trim(field).empty() && !parse_fortran_real(field, v))
        t.fail(n, "expected " + name(values_.size() + 1) + ", a number in " +
                      columns_text(layout, k) + ", found \"" + std::string(trim(field)) + "\"");
      values_.push_back(v);
    }
    ++n;
  }
  end_ = n;
}

// NaN needs its own test because it compares unequal to every `none`. The match with `none` is
// exact, and k outside 1 to size() throws std::out_of_range from at().
std::optional<double> HeaderBlock::get(std::size_t k, double none) const {
  const double v = at(k);
  if (std::isnan(v) || v == none) return std::nullopt;
  return v;
}

std::size_t read_data_values(const TextLines& t, std::size_t n, std::size_t count,
                             const FieldLayout& f, std::vector<double>& out,
                             std::string_view what) {
  out.clear();
  // No more than the lines left can hold: a damaged count does not allocate.
  out.reserve(std::min(count, (t.size() + 1 - std::min(n, t.size() + 1)) * f.per_line));
  while (out.size() < count) {
    const std::string_view line =
        t.line(n, std::to_string(count) + " " + std::string(what) + " values");
    // The last line may owe fewer values: for 10 values at 8 a line, the second line owes 2.
    const std::size_t here = std::min(f.per_line, count - out.size());
    for (std::size_t k = 0; k < here; ++k) {
      const std::string_view field = fixed_field(line, f, k);
      double v = 0;
      if (!parse_fortran_real(field, v))
        t.fail(n, "expected " + std::string(what) + " value " + std::to_string(out.size() + 1) +
                      " of " + std::to_string(count) + " in " + columns_text(f, k) + ", found \"" +
                      std::string(trim(field)) + "\"");
      out.push_back(v);
    }
    const std::size_t first = f.first_width ? f.first_width : f.width;
    // Width taken by the values just read: 2 fields of 10 end at column 20, so any text from
    // column 21 on means the count and the data disagree. Only a line that is not full is tested
    // this way.
    const std::size_t used = here == 0 ? 0 : first + (here - 1) * f.width;
    if (here < f.per_line && used < line.size() && !trim(line.substr(used)).empty())
      t.fail(n, "expected " + std::to_string(count) + " " + std::string(what) +
                    " values; the line holds more values (a wrong count?)");
    ++n;
  }
  return n;
}

bool ends_file(std::string_view line) {
  for (const char c : line)
    if (c != ' ' && c != '\t' && c != '\x1a') return false;
  return true;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != lower(prefix[i])) return false;
  return true;
}

// The bound is written as a sum because text.size() - word.size() would wrap round for a word
// longer than the text.
bool contains_nocase(std::string_view text, std::string_view word) {
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at)
    if (starts_with_nocase(text.substr(at), word)) return true;
  return false;
}

// The last character is the hemisphere and the rest the number, so "118.260W" read as a longitude
// gives -118.26. A minus sign before the number is refused, as the letter alone carries the sign.
std::optional<double> parse_hemisphere(std::string_view text, bool latitude) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  const char h = static_cast<char>(text.back() & ~0x20);
  double v = 0;
  if (!parse_fortran_real(text.substr(0, text.size() - 1), v) || v < 0.0) return std::nullopt;
  if (latitude ? (h != 'N' && h != 'S') : (h != 'E' && h != 'W')) return std::nullopt;
  if (v > (latitude ? 90.0 : 180.0)) return std::nullopt;
  return h == 'S' || h == 'W' ? -v : v;
}

int full_year(int year) {
  if (year >= 0 && year < 100) return year >= 30 ? 1900 + year : 2000 + year;
  return year;
}

// std::fmod keeps the sign of its first argument, so -28 stays -28 and needs the added turn to
// become 332.
double normalized_azimuth(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0.0) a += 360.0;
  return a;
}

// Test `vertical` before using the azimuth: it is 0.0 for a vertical, which is also north.
std::optional<CompassDirection> parse_compass(std::string_view word) {
  word = trim(word);
  if (starts_with_nocase(word, "up") && word.size() == 2) return CompassDirection{true, 0.0};
  if (starts_with_nocase(word, "down") && word.size() == 4) return CompassDirection{true, 0.0};
  if (word == "V" || word == "Z" || word == "v" || word == "z") return CompassDirection{true, 0.0};
  if (word.size() < 3) return std::nullopt;
  const char from = static_cast<char>(word.front() & ~0x20),
             to = static_cast<char>(word.back() & ~0x20);
  double angle = 0;
  if ((from != 'N' && from != 'S') || (to != 'E' && to != 'W') ||
      !parse_fortran_real(word.substr(1, word.size() - 2), angle) || angle < 0.0 || angle > 90.0)
    return std::nullopt;
  const double a = from == 'N' ? (to == 'E' ? angle : 360.0 - angle)
                               : (to == 'E' ? 180.0 - angle : 180.0 + angle);
  // "N00W" comes out as 360 - 0 = 360 and has to be folded back to 0.
  return CompassDirection{false, normalized_azimuth(a)};
}

// The order of the tests decides: a vertical ends in Z whatever else is given, then `orientation`
// wins over the azimuth, and with neither the code ends in 1.
std::string channel_code(double rate, bool vertical, std::optional<double> azimuth,
                         char orientation) {
  std::string code = rate >= 80.0 ? "H" : rate >= 10.0 ? "B" : "M";
  code += 'N';
  if (vertical) return code + 'Z';
  if (orientation) return code + orientation;
  if (!azimuth) return code + '1';
  const double a = normalized_azimuth(*azimuth);
  if (a == 0.0) return code + 'N';
  if (a == 90.0) return code + 'E';
  // Angle to the north-south line, 0 to 90, whichever way the component points: 332 gives min(152,
  // 28) = 28 and so 1, while 242 gives min(62, 118) = 62 and so 2. Exactly 45 counts as 1.
  const double from_ns = std::min(std::fmod(a, 180.0), 180.0 - std::fmod(a, 180.0));
  return code + (from_ns <= 45.0 ? '1' : '2');
}

bool even_from_pairs(const std::string& file, const std::vector<double>& times,
                     const std::vector<double>& values, RawRecord& r) {
  const std::size_t n = times.size();
  if (n < 2 || values.size() != n) return false;
  // Written as a negated "greater than" so that a NaN time is refused along with equal or falling
  // ones. The interpolation below divides by these differences.
  for (std::size_t k = 1; k < n; ++k)
    if (!(times[k] > times[k - 1])) return false;
  const double dt = (times.back() - times.front()) / static_cast<double>(n - 1);
  bool even = true;
  // Each time is compared with its place on the whole grid, not with its neighbour, so small
  // deviations cannot add up unseen. Times 0.000, 0.007, 0.013, 0.020 are at most 0.00034 s off
  // and count as even.
  for (std::size_t k = 0; k < n && even; ++k)
    even = std::fabs(times[k] - (times.front() + static_cast<double>(k) * dt)) <= kEvenTolerance;
  r.dt = dt;
  if (even) {
    r.samples = values;
    return true;
  }
  r.samples.assign(n, 0.0);
  // Grid times only grow, so j never has to go back and one pass serves all samples. The loop's
  // limit on j keeps j + 1 a valid index.
  std::size_t j = 0;
  for (std::size_t k = 0; k < n; ++k) {
    // The last grid point takes the last time itself, so rounding in k * dt cannot carry it past
    // the data.
    const double at = k + 1 == n ? times.back() : times.front() + static_cast<double>(k) * dt;
    while (j + 2 < n && times[j + 1] < at) ++j;
    // Times 0, 1, 4 with values 0, 10, 16 have dt = 2; at time 2, j is 1, w = (2 - 1) / (4 - 1) =
    // 1/3 and the sample is 10 + 6/3 = 12.
    const double w = (at - times[j]) / (times[j + 1] - times[j]);
    r.samples[k] = values[j] + w * (values[j + 1] - values[j]);
  }
  char line[160];
  std::snprintf(line, sizeof line,
                "%s: uneven sample times (%zu samples in %.3f s) interpolated linearly to %.6f s",
                file.c_str(), n, times.back() - times.front(), dt);
  r.notes.emplace_back(line);
  return true;
}

std::size_t read_time_value_pairs(const TextLines& t, std::size_t n, std::size_t count,
                                  const FieldLayout& layout, RawRecord& r) {
  std::vector<double> pairs;
  const std::size_t end = read_data_values(t, n, 2 * count, layout, pairs, "time-value");
  std::vector<double> times, values;
  times.reserve(pairs.size() / 2);
  values.reserve(pairs.size() / 2);
  for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
    times.push_back(pairs[k]);
    values.push_back(pairs[k + 1]);
  }
  // Fewer than two pairs fail here too, with the same message, which names the last line of the
  // block.
  if (!even_from_pairs(t.file(), times, values, r))
    t.fail(end - 1, "expected increasing times in the time-value pairs");
  return end;
}

V1Skeleton read_v1_skeleton(const TextLines& t, std::size_t first) {
  // The returned text is not used; the call checks that the last text line is there before the
  // number blocks are read.
  t.line(first + 12, "the 13 text lines of a channel");
  V1Skeleton s;
  s.first = first;
  s.ints = HeaderBlock(t, first + 13, 100, FieldLayout{16, 5}, "Int");
  s.reals = HeaderBlock(t, s.ints.end(), 50, FieldLayout{8, 10}, "Real");
  return s;
}

// Takes the channels by value, so the chosen record is moved out of its own copy of the list. A
// single channel is still checked against a non-empty `wanted`.
RawRecord pick_channel(const std::string& file, std::vector<RawRecord> channels,
                       const std::string& wanted) {
  if (channels.empty()) throw FormatError(file + ": holds no acceleration channel");
  std::string names;
  for (std::size_t k = 0; k < channels.size(); ++k)
    names += (k ? ", " : "") + std::to_string(k + 1) + " " + channels[k].channel;
  if (wanted.empty()) {
    if (channels.size() == 1) return std::move(channels[0]);
    throw FormatError(file + ": holds " + std::to_string(channels.size()) + " channels (" + names +
                      "); pick one with --channel");
  }
  // Numbers are tried before codes, so a channel whose code is itself a number in range loses to
  // the position. The match is on text: "02" does not pick channel 2.
  for (std::size_t k = 0; k < channels.size(); ++k)
    if (wanted == std::to_string(k + 1)) return std::move(channels[k]);
  std::optional<std::size_t> by_code;
  // The search runs on after a match, since a second channel with the same code must be an error
  // and not a silent choice of the first.
  for (std::size_t k = 0; k < channels.size(); ++k)
    if (channels[k].channel == wanted) {
      if (by_code)
        throw FormatError(file + ": several channels are " + wanted + " (" + names +
                          "); pick one by its number with --channel");
      by_code = k;
    }
  if (!by_code)
    throw FormatError(file + ": no channel \"" + wanted + "\" (it holds " + names + ")");
  return std::move(channels[*by_code]);
}

}  // namespace velmo
