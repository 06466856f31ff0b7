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

// One group of consecutive items: count fields of one kind. A read fills
// destinations (ReadItem, data written), a write formats sources (WriteItem, data
// only read), so that a constant cannot be handed to a read: item() takes only
// non-const data, and read_fields takes no WriteItem.
enum class ItemKind { Int, Real, Text };

struct ReadItem {
  ItemKind kind;
  void* data;         // int32_t*, double* or char*
  std::size_t count;  // number of items (fields) in the group
  std::size_t len;    // Text: characters per item; otherwise 0
};

struct WriteItem {
  ItemKind kind;
  const void* data;   // const int32_t*, const double* or const char*
  std::size_t count;  // number of items (fields) in the group
  std::size_t len;    // Text: characters per item; otherwise 0
  WriteItem(ItemKind k, const void* d, std::size_t n, std::size_t l)
      : kind(k), data(d), count(n), len(l) {}
  // What a read fills can be written back (a round trip).
  WriteItem(const ReadItem& r) : kind(r.kind), data(r.data), count(r.count), len(r.len) {}
};

// Destinations for reading.
inline ReadItem item(std::int32_t& v) {
  return {ItemKind::Int, &v, 1, 0};
}
inline ReadItem item(double& v) {
  return {ItemKind::Real, &v, 1, 0};
}
inline ReadItem item(std::span<std::int32_t> v) {
  return {ItemKind::Int, v.data(), v.size(), 0};
}
inline ReadItem item(std::span<double> v) {
  return {ItemKind::Real, v.data(), v.size(), 0};
}
// `count` text items of `len` characters each, stored back to back in `chars`.
inline ReadItem text_items(char* chars, std::size_t count, std::size_t len) {
  return {ItemKind::Text, chars, count, len};
}
// Sources for writing.
inline WriteItem value(const std::int32_t& v) {
  return {ItemKind::Int, &v, 1, 0};
}
inline WriteItem value(const double& v) {
  return {ItemKind::Real, &v, 1, 0};
}
inline WriteItem values(std::span<const std::int32_t> v) {
  return {ItemKind::Int, v.data(), v.size(), 0};
}
inline WriteItem values(std::span<const double> v) {
  return {ItemKind::Real, v.data(), v.size(), 0};
}
inline WriteItem text_values(const char* chars, std::size_t count, std::size_t len) {
  return {ItemKind::Text, chars, count, len};
}

enum class ReadOutcome { Success, EndOfFile, ConversionError };

// Which outcomes a read wants returned; any other ends the run (fatal_error with
// the condition, the unit number and the file name).
enum Returns : unsigned { kReturnNone = 0, kReturnEof = 1, kReturnConversion = 2, kReturnBoth = 3 };

ReadOutcome read_fields(Stream& stream, const Layout& layout, std::initializer_list<ReadItem> items,
                        unsigned returns = kReturnNone);
ReadOutcome read_fields(Stream& stream, const Layout& layout, std::span<const ReadItem> items,
                        unsigned returns = kReturnNone);

void write_fields(Stream& stream, const Layout& layout, std::initializer_list<WriteItem> items);
void write_fields(Stream& stream, const Layout& layout, std::span<const WriteItem> items);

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
