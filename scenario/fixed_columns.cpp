/*
 * Finds a text for a number that fits a fixed column and reads back to the same value. fixed_real
 * lists spellings in order of preference and returns the first that passes both tests, padded with
 * blanks on the left. fixed_int has one spelling to try and puts it through the same round trip.
 * Both return nullopt when nothing passes, so a value is not rounded to make it fit.
 */
#include "scenario/fixed_columns.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "records/fields.h"

namespace velmo {

namespace {

bool reads_back(std::string_view text, int decimals, double value) {
  double parsed = 0.0;
  if (!parse_real_field(text, decimals, parsed)) return false;
  // Comparing the bytes tells -0.0 from 0.0, which == would treat as equal.
  return std::memcmp(&parsed, &value, sizeof value) == 0;
}

// "1e+25" → "1.E+25": a mantissa without a point would have implied decimals.
std::string with_point(std::string text) {
  const auto e = text.find_first_of("eE");
  const auto mantissa_end = e == std::string::npos ? text.size() : e;
  if (text.substr(0, mantissa_end).find('.') == std::string::npos) text.insert(mantissa_end, ".");
  return text;
}

// "1.5E+25" → "1.5E25", "1.5E-05" → "1.5E-5".
std::string compact_exponent(std::string text) {
  const auto e = text.find_first_of("eE");
  if (e == std::string::npos) return text;
  std::string head = text.substr(0, e + 1);
  std::string_view exp(text);
  exp.remove_prefix(e + 1);
  std::string sign;
  if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
    if (exp[0] == '-') sign = "-";
    exp.remove_prefix(1);
  }
  while (exp.size() > 1 && exp[0] == '0') exp.remove_prefix(1);
  return head + sign + std::string(exp);
}

std::string printed(const char* format, int precision, double value) {
  char buf[64];
  // snprintf cuts a longer text at 63 characters; reads_back still has to accept whatever is left.
  std::snprintf(buf, sizeof buf, format, precision, value);
  return buf;
}

}  // namespace

std::optional<std::string> fixed_real(double value, int width, int decimals) {
  if (!std::isfinite(value)) return std::nullopt;
  std::vector<std::string> candidates;
  std::string own;
  format_real_field(value, width, decimals, own);
  candidates.push_back(own);
  // The order sets which spelling wins. For 0.0001234 in F8.3, the decimal forms read back as 0,
  // "1.234E-04" needs 9 characters, and "1.234E-4" fits in 8 and is returned.
  for (int p = decimals; p >= 0; --p) candidates.push_back(with_point(printed("%.*f", p, value)));
  for (int p = 1; p <= width; ++p) {
    candidates.push_back(printed("%.*E", p, value));
    candidates.push_back(with_point(compact_exponent(printed("%.*E", p, value))));
  }
  candidates.push_back(with_point(shortest_real(value)));
  for (int p = decimals + 1; p <= width; ++p) {
    candidates.push_back(with_point(printed("%.*f", p, value)));
  }
  for (std::string& c : candidates) {
    // A leading "0." may go: "0.125" → ".125".
    for (int pass = 0; pass < 2; ++pass) {
      // Width is tested again after the zero is dropped: at width 4, "0.125" is too long on the
      // first pass and ".125" fits on the second.
      if (static_cast<int>(c.size()) <= width && reads_back(c, decimals, value)) {
        return std::string(width - c.size(), ' ') + c;
      }
      if (c.starts_with("0.")) {
        c.erase(0, 1);
      } else if (c.starts_with("-0.")) {
        c.erase(1, 1);
      } else {
        break;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> fixed_int(std::int64_t value, int width) {
  // Keeps the cast below within range; the later comparison with back is made in 64 bits.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  std::string text;
  format_int_field(static_cast<std::int32_t>(value), width, text);
  if (text.find('*') != std::string::npos) return std::nullopt;
  std::int32_t back = 0;
  if (!parse_int_field(text, back) || back != value) return std::nullopt;
  return text;
}

}  // namespace velmo
