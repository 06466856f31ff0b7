/*
 * Splits a text into numbered lines and supplies the small parsers the format readers apply to
 * them. A TextLines holds the text and views into it; its line and fail turn a missing or wrong
 * line into a FormatError with file and line number. The number parsers return false instead, so
 * the caller can word the error.
 */
#include "formats/text_lines.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "formats/import_record.h"

namespace velmo {

// The views in lines_ must point into content_, not into the caller's text, which may go away
// first. For the same reason the class cannot be copied.
TextLines::TextLines(std::string file, std::string_view text)
    : file_(std::move(file)), content_(text) {
  const std::string_view content = content_;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find('\n', pos);
    const bool last = end == std::string_view::npos;
    if (last) end = content.size();
    std::string_view l = content.substr(pos, end - pos);
    // This also drops a CR that ends a last line without LF.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines_.push_back(l);
    // "a\nb\n" gives two lines, not a third empty one: after the final LF pos equals the size and
    // the loop ends. Empty content gives no lines.
    pos = last ? end : end + 1;
  }
}

std::string_view TextLines::line(std::size_t n, std::string_view expected) const {
  if (!has(n)) fail(n, "file ends; expected " + std::string(expected));
  return lines_[n - 1];
}

void TextLines::fail(std::size_t n, std::string_view what) const {
  throw FormatError(file_ + ":" + std::to_string(n) + ": " + std::string(what));
}

std::string_view trim(std::string_view s) {
  const char* blanks = " \t\r\n\f\v";
  const std::size_t a = s.find_first_not_of(blanks);
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(blanks);
  return s.substr(a, b - a + 1);
}

bool parse_double(std::string_view text, double& value) {
  text = trim(text);
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);  // from_chars takes no '+' itself
  // Fortran-style exponents (1.5D+02) read as E.
  std::string copy(text);
  for (char& c : copy)
    if (c == 'D' || c == 'd') c = 'E';
  const char* first = copy.data();
  const char* last = copy.data() + copy.size();
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // Reading must reach the end of the text, so "12abc" fails. VALUE may have been written by then;
  // use it only after true.
  if (ec != std::errc() || ptr != last) return false;
  // from_chars also accepts "inf" and "nan".
  return std::isfinite(value);
}

bool parse_int(std::string_view text, std::int64_t& value) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

std::string_view without_comment(std::string_view line) {
  // Without a '#', find gives npos and substr keeps the whole line.
  return line.substr(0, line.find('#'));
}

std::vector<std::string_view> split_fields(std::string_view line, bool commas) {
  std::vector<std::string_view> out;
  const std::string_view seps = commas ? std::string_view(" \t,") : std::string_view(" \t");
  std::size_t pos = 0;
  while (true) {
    // A run of separators counts as one, so "a,,b" with commas gives two fields and no empty one
    // between them.
    pos = line.find_first_not_of(seps, pos);
    if (pos == std::string_view::npos) break;
    std::size_t end = line.find_first_of(seps, pos);
    if (end == std::string_view::npos) end = line.size();
    out.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

std::string read_file(const std::string& file, std::size_t most_bytes, const std::string& what) {
  try {
    return read_input_file(file, most_bytes, what);
  } catch (const InputFileError& e) {
    throw FormatError(e.what());
  }
}

}  // namespace velmo
