// Fixed-column numbers of the older strong-motion text formats (CSMIP, GeoNet,
// SMC, RENADIC, USC, BHRC and the column files of Taiwan, Turkey and Mexico).
//
// Conventions. Values sit in fields of a fixed width, counted from column 1, and
// may touch ("1.5057E+0-2.2223E+0" is two fields of 10): a line is cut at the
// field width, never at blanks. Fortran habits are accepted: no digit before the
// point (".0108814"), a one-digit exponent ("E+0"), D for E. A line may stop short
// of its fields (trailing blanks stripped): in a header block such a field is
// absent (NaN); in a data block only the last line may hold fewer values. Value
// numbers in messages are 1-based, as the formats' documents count them. Azimuths
// are degrees clockwise from north of the component's positive direction, in
// [0, 360). Every error is a FormatError "FILE:LINE: what was expected".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/raw_record.h"
#include "formats/text_lines.h"

namespace velmo {

// Values per line and the width of each field ("(8F10.6)" is 8 of 10). USC's
// pairs start with a wider field: `first_width` (0 = as the others).
struct FieldLayout {
  std::size_t per_line = 0, width = 0, first_width = 0;
};

// "(8f10.6)", "(10I8)", "( 5E15.7 )": the repeat count and the field width.
bool parse_line_format(std::string_view text, FieldLayout& layout);

// The text of field k (0-based) of a line in `layout`; empty beyond the line's end.
std::string_view fixed_field(std::string_view line, const FieldLayout& layout, std::size_t k);

// Whole-field number in Fortran's forms; false for a blank or anything else.
bool parse_fortran_real(std::string_view field, double& value);

// A header block of `count` values read from line `first` on.
class HeaderBlock {
 public:
  HeaderBlock() = default;
  HeaderBlock(const TextLines& t, std::size_t first, std::size_t count, const FieldLayout& layout,
              std::string what);
  // The line after the block.
  std::size_t end() const { return end_; }
  std::size_t size() const { return values_.size(); }
  // Value k (1-based); NaN when its field is blank.
  double at(std::size_t k) const { return values_.at(k - 1); }
  // The value when present and not the format's "none".
  std::optional<double> get(std::size_t k, double none) const;
  // The line that holds value k (for messages).
  std::size_t line_of(std::size_t k) const { return first_ + (k - 1) / layout_.per_line; }
  std::string name(std::size_t k) const { return what_ + "(" + std::to_string(k) + ")"; }

 private:
  std::vector<double> values_;
  std::size_t first_ = 0, end_ = 0;
  FieldLayout layout_;
  std::string what_;
};

// Reads `count` data values from line `first` on, ⌈count/per_line⌉ lines; returns
// the line after them. A blank or non-numeric field, or more values on the last
// line than the count leaves for it, is an error.
std::size_t read_data_values(const TextLines& t, std::size_t first, std::size_t count,
                             const FieldLayout& layout, std::vector<double>& out,
                             std::string_view what);

// A line that cannot begin a channel where the file may end: blank, or only
// blanks and Ctrl-Z (0x1A) bytes.
bool ends_file(std::string_view line);

// Case-insensitive prefix test and search (ASCII letters only).
bool starts_with_nocase(std::string_view text, std::string_view prefix);
bool contains_nocase(std::string_view text, std::string_view word);

// "33.929N", "118.260W", "17.643 S": degrees, negative south and west; nullopt
// when it is not a number followed by N/S (latitude) or E/W (longitude).
std::optional<double> parse_hemisphere(std::string_view text, bool latitude);

// 19yy for two-digit years from 30 on, 20yy below; other years as they are.
int full_year(int year);

// The channel code the processing package builds: band H at 80 samples/s or more,
// B from 10 to 80, M below; instrument N; orientation Z for a vertical, N/E for an
// azimuth of exactly 0/90, otherwise 1 for the one nearer north-south and 2 for the
// other. `orientation` overrides the last letter ('1'/'2' where the file names the
// component but not its azimuth).
std::string channel_code(double rate, bool vertical, std::optional<double> azimuth,
                         char orientation = 0);

// An azimuth in [0, 360) (360 is north).
double normalized_azimuth(double degrees);

// A compass word: "N28W" 332, "S62W" 242, "S74E" 106, "N10E" 10, "S90E" 90, "N00E" 0;
// "Up", "Down", "V", "Z" (any case) a vertical. nullopt for anything else.
struct CompassDirection {
  bool vertical = false;
  double azimuth = 0.0;
};
std::optional<CompassDirection> parse_compass(std::string_view word);

// A record sampled at uneven times, as film digitisations are, put onto an even
// grid: linear interpolation at the mean interval (t_last − t_first)/(n − 1).
// Times even to within the writing's resolution keep their values and take the
// mean interval. Returns false (and leaves `r`) for fewer than two samples or
// times that do not increase; a note is added when the times were uneven.
bool even_from_pairs(const std::string& file, const std::vector<double>& times,
                     const std::vector<double>& values, RawRecord& r);

// `count` time-value pairs (2·count values) from line `n` on, in `layout`, put onto
// an even grid by even_from_pairs; returns the line after them.
std::size_t read_time_value_pairs(const TextLines& t, std::size_t n, std::size_t count,
                                  const FieldLayout& layout, RawRecord& r);

// The skeleton of a volume 1 channel of the accelerogram tape formats (CSMIP V1,
// RENADIC, USC): 13 text lines from line `first`, 100 integers (16I5, 7 lines), 50
// reals (8F10, 7 lines); the values follow.
struct V1Skeleton {
  std::size_t first = 0;
  HeaderBlock ints, reals;
  // The file's line number of text line k (1-13) of the channel.
  std::size_t text(std::size_t k) const { return first + k - 1; }
  std::size_t data() const { return reals.end(); }
};
V1Skeleton read_v1_skeleton(const TextLines& t, std::size_t first);

// Picks the channel a user named (its number in file order, 1 for the first, or
// its code) among a file's channels; "" takes the only one, and several with none
// named is an error naming them.
RawRecord pick_channel(const std::string& file, std::vector<RawRecord> channels,
                       const std::string& wanted);

}  // namespace velmo
