// Fixed-column fields: layouts, reading and writing.
//
// A layout such as "(4I8,F15.8)" or "9F8.3" is parsed once into field
// descriptors (Iw, Fw.d, Aw, with repeat counts). read_fields walks a layout over
// the lines of a stream, write_fields produces lines from values; the rules for
// blanks, commas, implied decimals, exponents, rounding and asterisks are those
// of the file formats this program reads and writes (see fields.cpp).
//
// Items are the ordered destinations (read) or sources (write) of one operation:
// scalars and arrays of int32/double, and text pieces of a fixed length for A
// fields. An item of count n takes n consecutive fields. The item kinds must
// match the field kinds (I ↔ int32, F ↔ double, A ↔ text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/stream.h"

namespace velmo {

struct FieldDesc {
  char kind = 'I';  // 'I', 'F' or 'A'
  int w = 0;        // width in characters
  int d = 0;        // decimals of an F field
};

class Layout {
 public:
  explicit Layout(std::string_view text);  // throws std::invalid_argument on bad text
  const std::vector<FieldDesc>& fields() const { return fields_; }

 private:
  std::vector<FieldDesc> fields_;
};

// One group of consecutive items.
struct Item {
  enum Kind { Int, Real, Text } kind;
  void* data;         // int32_t*, double* or char*
  std::size_t count;  // number of items (fields) in the group
  std::size_t len;    // Text: characters per item; otherwise 0
};

inline Item item(std::int32_t& v) {
  return {Item::Int, &v, 1, 0};
}
inline Item item(double& v) {
  return {Item::Real, &v, 1, 0};
}
inline Item item(std::span<std::int32_t> v) {
  return {Item::Int, v.data(), v.size(), 0};
}
inline Item item(std::span<double> v) {
  return {Item::Real, v.data(), v.size(), 0};
}
// `count` text items of `len` characters each, stored back to back in `chars`.
inline Item text_items(char* chars, std::size_t count, std::size_t len) {
  return {Item::Text, chars, count, len};
}
// Sources for writing (the data is only read).
inline Item value(const std::int32_t& v) {
  return item(const_cast<std::int32_t&>(v));
}
inline Item value(const double& v) {
  return item(const_cast<double&>(v));
}
inline Item values(std::span<const std::int32_t> v) {
  return {Item::Int, const_cast<std::int32_t*>(v.data()), v.size(), 0};
}
inline Item values(std::span<const double> v) {
  return {Item::Real, const_cast<double*>(v.data()), v.size(), 0};
}
inline Item text_values(const char* chars, std::size_t count, std::size_t len) {
  return {Item::Text, const_cast<char*>(chars), count, len};
}

enum class ReadOutcome { Success, EndOfFile, ConversionError };

// Which outcomes a read wants returned; any other ends the run (fatal_error with
// the condition, the unit number and the file name).
enum Returns : unsigned { kReturnNone = 0, kReturnEof = 1, kReturnConversion = 2, kReturnBoth = 3 };

ReadOutcome read_fields(Stream& stream, const Layout& layout, std::initializer_list<Item> items,
                        unsigned returns = kReturnNone);
ReadOutcome read_fields(Stream& stream, const Layout& layout, std::span<const Item> items,
                        unsigned returns = kReturnNone);

void write_fields(Stream& stream, const Layout& layout, std::initializer_list<Item> items);
void write_fields(Stream& stream, const Layout& layout, std::span<const Item> items);

// The diagnostic of an unreturned outcome, e.g.
//   end of file during read: unit 3, file "fort.3"
//   input conversion error: unit 101, file "param.dat", line 5, columns 9-16, field "abc"
// The second form, with the field's text and first column (1-based), is the one
// read_fields uses; without them the diagnostic names the line only.
[[noreturn]] void fail_read(const Stream& stream, ReadOutcome outcome);
[[noreturn]] void fail_read(const Stream& stream, ReadOutcome outcome, std::string_view field,
                            std::size_t first_column);

// Field conversions on their own (used by read_fields/write_fields and the tests).
// The parsers return false on a conversion error; `value` is then unspecified.
// A real field spelling a non-finite value ("NaN", "Infinity") is a conversion
// error, and so is one whose value lies beyond the largest double; one whose
// magnitude is below the smallest subnormal reads as a zero of its sign.
bool parse_int_field(std::string_view text, std::int32_t& value);
bool parse_real_field(std::string_view text, int d, double& value);
void format_int_field(std::int32_t value, int w, std::string& out);    // appends w characters
void format_real_field(double value, int w, int d, std::string& out);  // appends w characters

}  // namespace velmo
