/*
 * Converts numbers to and from text with std::to_chars and std::from_chars, so the locale has no
 * effect. Both parsers skip a leading plus sign and throw ToolError unless the entire text is
 * consumed and the value is acceptable.
 */
#include "tool/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "tool/tool_error.h"

namespace velmo {

std::string shortest_text(double value) {
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

namespace {

// The text without a leading '+', which from_chars does not take.
const char* first_of(const std::string& text) {
  return !text.empty() && text[0] == '+' ? text.data() + 1 : text.data();
}

}  // namespace

double parse_number(const std::string& text, const std::string& what, const std::string& unit) {
  double value = 0.0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first_of(text), last, value);
  // from_chars stops at the first character it cannot use, so "12abc" leaves end short of last. It
  // also accepts "inf" and "nan", which isfinite refuses.
  if (text.empty() || error != std::errc() || end != last || !std::isfinite(value))
    throw ToolError(what + ": " + quoted_value(text) + " is not a number" +
                    (unit.empty() ? "" : " (" + unit + ")"));
  return value;
}

long parse_integer(const std::string& text, const std::string& what, long low, long high) {
  long value = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first_of(text), last, value);
  // A number too large for long sets error, so the range test never judges a wrapped value.
  if (text.empty() || error != std::errc() || end != last || value < low || value > high)
    throw ToolError(what + ": " + quoted_value(text) + " is not an integer from " +
                    std::to_string(low) + " to " + std::to_string(high));
  return value;
}

}  // namespace velmo
