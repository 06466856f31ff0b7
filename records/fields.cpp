// Fixed-column fields.
//
// Reading. Every read starts on a new line, even one with no items. Items take
// the fields of the layout from left to right; when the layout runs out and
// items remain, the next line is read and the layout starts again. A field is
// the next w characters of the line, blanks where the line is shorter. In I and
// F fields blanks are ignored, an all-blank field is zero, and a comma ends the
// field early (the next field starts right after it); A fields take their
// characters as they are. An F field without a decimal point takes its last d
// digits as the fraction; an exponent is E, D or Q (either case) with an
// optional sign, or a bare sign ("1.5-3"). The decimal value is rounded once to
// the nearest double. The rest of the last line read is ignored.
//
// Writing. Every write starts a new line; when the layout runs out and items
// remain, the line ends and the layout starts again. A line holds only the
// fields that received items and ends with CR LF. Iw and Fw.d are right-justified;
// Fw.d rounds the exact binary value to d decimals, ties to even, writes no sign
// on a value that rounds to zero, and writes w asterisks when the text does not
// fit. A NaN is written " NaN", an infinity " Infinity" or " -Infinity" (" Inf",
// " -Inf" where that does not fit), padded with blanks; a field too narrow even
// for those gets asterisks.
#include "records/fields.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/stop.h"

namespace velmo {

namespace {

constexpr int kMaxWidth = 999;      // widest field a layout may give
constexpr int kMaxRepeat = 100000;  // largest repeat count

[[noreturn]] void bad_layout(std::string_view text, const char* why) {
  throw std::invalid_argument("bad layout \"" + std::string(text) + "\": " + why);
}

// Reads an unsigned number at text[i]; false when there is no digit.
bool parse_count(std::string_view text, std::size_t& i, int limit, int& out) {
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i] - '0');
    if (v > limit) bad_layout(text, "number too large");
    ++i;
  }
  out = static_cast<int>(v);
  return true;
}

void skip_blanks(std::string_view text, std::size_t& i) {
  while (i < text.size() && text[i] == ' ') ++i;
}

const char* kind_name(ItemKind k) {
  switch (k) {
    case ItemKind::Int:
      return "integer";
    case ItemKind::Real:
      return "real";
    case ItemKind::Text:
      return "text";
  }
  return "?";
}

// An item must go with a field of its own kind (a programming error otherwise).
template <typename AnyItem>
void check_match(const FieldDesc& f, const AnyItem& it) {
  const bool ok =
      (f.kind == 'I' && it.kind == ItemKind::Int) || (f.kind == 'F' && it.kind == ItemKind::Real) ||
      (f.kind == 'A' && it.kind == ItemKind::Text && it.len == static_cast<std::size_t>(f.w));
  if (!ok) {
    throw std::invalid_argument(std::string("item of kind ") + kind_name(it.kind) + " (length " +
                                std::to_string(it.len) + ") does not fit field " + f.kind +
                                std::to_string(f.w));
  }
}

ReadOutcome unasked(Stream& stream, ReadOutcome outcome, unsigned returns, std::string_view field,
                    std::size_t column) {
  const unsigned flag = outcome == ReadOutcome::EndOfFile ? kReturnEof : kReturnConversion;
  if (returns & flag) return outcome;
  if (outcome == ReadOutcome::EndOfFile) fail_read(stream, outcome);
  fail_read(stream, outcome, field, column);
}

// The field text as it may appear inside one diagnostic line.
std::string printable(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '"' || c == '\\') {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- layouts

Layout::Layout(std::string_view text) {
  std::size_t i = 0;
  skip_blanks(text, i);
  const bool paren = i < text.size() && text[i] == '(';
  if (paren) ++i;
  while (true) {
    skip_blanks(text, i);
    int repeat = 1;
    if (parse_count(text, i, kMaxRepeat, repeat) && repeat == 0) bad_layout(text, "repeat count 0");
    skip_blanks(text, i);
    if (i >= text.size()) bad_layout(text, "missing field descriptor");
    FieldDesc f;
    const char k = text[i];
    f.kind = (k >= 'a' && k <= 'z') ? static_cast<char>(k - 'a' + 'A') : k;
    if (f.kind != 'I' && f.kind != 'F' && f.kind != 'A') bad_layout(text, "unknown field kind");
    ++i;
    if (!parse_count(text, i, kMaxWidth, f.w) || f.w == 0) bad_layout(text, "missing field width");
    if (f.kind == 'F') {
      if (i >= text.size() || text[i] != '.') bad_layout(text, "F field without decimals");
      ++i;
      if (!parse_count(text, i, kMaxWidth, f.d) || f.d > f.w) bad_layout(text, "bad decimals");
    }
    fields_.insert(fields_.end(), static_cast<std::size_t>(repeat), f);
    skip_blanks(text, i);
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    break;
  }
  if (paren) {
    if (i >= text.size() || text[i] != ')') bad_layout(text, "missing ')'");
    ++i;
  }
  skip_blanks(text, i);
  if (i != text.size()) bad_layout(text, "unexpected text after the fields");
}

// ---------------------------------------------------------------- conversions

bool parse_int_field(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  skip_blanks(text, i);
  if (i == text.size()) {
    value = 0;
    return true;
  }
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  long long v = 0;
  bool digits = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') return false;
    digits = true;
    v = v * 10 + (c - '0');
    if (v > 2147483648LL) return false;
  }
  if (!digits) return false;
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

bool parse_real_field(std::string_view text, int d, double& value) {
  // The significant digits of the mantissa (leading zeros dropped) are gathered
  // behind a sign; the value is then digits × 10^e10, converted once by from_chars.
  std::array<char, 160> small;
  std::string large;
  const std::size_t need = text.size() + 24;  // sign, digits, "e", exponent
  char* const buf = need <= small.size() ? small.data() : (large.resize(need), large.data());
  buf[0] = '-';
  char* const sig = buf + 1;
  std::size_t nd = 0;

  std::size_t i = 0;
  auto next = [&]() -> int {  // next non-blank character, or -1 at the end
    while (i < text.size() && text[i] == ' ') ++i;
    return i < text.size() ? static_cast<unsigned char>(text[i++]) : -1;
  };
  int c = next();
  if (c < 0) {
    value = 0.0;
    return true;
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = next();
  }
  bool point = false;
  bool any_digit = false;
  long long frac = 0;  // digits after the point
  for (; c >= 0; c = next()) {
    if (c >= '0' && c <= '9') {
      any_digit = true;
      if (point) ++frac;
      if (nd > 0 || c != '0') sig[nd++] = static_cast<char>(c);
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return false;
  long long exponent = 0;
  if (c >= 0) {
    const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
    if (letter) c = next();
    bool exp_negative = false;
    if (c == '+' || c == '-') {
      exp_negative = c == '-';
      c = next();
    } else if (!letter) {
      return false;  // neither an exponent letter nor a sign after the mantissa
    }
    bool exp_digit = false;
    for (; c >= '0' && c <= '9'; c = next()) {
      exp_digit = true;
      if (exponent < 100000000) exponent = exponent * 10 + (c - '0');
    }
    if (!exp_digit || c >= 0) return false;
    if (exp_negative) exponent = -exponent;
  }
  if (nd == 0) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  const long long e10 = exponent - (point ? frac : d);
  const long long sci = e10 + static_cast<long long>(nd) - 1;  // decimal exponent of the lead digit
  if (sci > 400) return false;
  if (sci < -400) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  char* end = sig + nd;
  *end++ = 'e';
  end = std::to_chars(end, buf + need, e10).ptr;
  const char* first = negative ? buf : sig;
  double v = 0.0;
  const auto r = std::from_chars(first, end, v, std::chars_format::scientific);
  if (r.ec == std::errc::result_out_of_range) {
    if (sci > 0) return false;  // beyond the largest double
    value = negative ? -0.0 : 0.0;
    return true;
  }
  if (r.ec != std::errc() || r.ptr != end) return false;
  value = v;
  return true;
}

void format_int_field(std::int32_t value, int w, std::string& out) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  const auto len = static_cast<int>(r.ptr - buf);
  if (len > w) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  out.append(buf, static_cast<std::size_t>(len));
}

void format_real_field(double value, int w, int d, std::string& out) {
  const auto pad_left = [&](const char* text, std::size_t len) {
    if (len > static_cast<std::size_t>(w)) {
      out.append(static_cast<std::size_t>(w), '*');
    } else {
      out.append(static_cast<std::size_t>(w) - len, ' ');
      out.append(text, len);
    }
  };
  const auto pad_right = [&](std::string_view text) {
    if (text.size() > static_cast<std::size_t>(w)) return false;
    out.append(text);
    out.append(static_cast<std::size_t>(w) - text.size(), ' ');
    return true;
  };
  if (std::isnan(value)) {
    if (!pad_right(" NaN")) out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  if (std::isinf(value)) {
    const bool neg = value < 0;
    if (!pad_right(neg ? " -Infinity" : " Infinity") && !pad_right(neg ? " -Inf" : " Inf")) {
      out.append(static_cast<std::size_t>(w), '*');
    }
    return;
  }
  const double mag = std::fabs(value);
  // At least w digits before the point can never fit (the point needs a column).
  if (mag >= std::pow(10.0, w)) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  // Room for "-", w integer digits, ".", d decimals; w, d <= kMaxWidth.
  std::array<char, 2 * kMaxWidth + 8> buf;
  char* const digits = buf.data() + 1;
  const auto r = std::to_chars(digits, buf.data() + buf.size(), mag, std::chars_format::fixed, d);
  char* end = r.ptr;
  if (d == 0) *end++ = '.';
  bool zero = true;
  for (const char* p = digits; p != end; ++p) {
    if (*p >= '1' && *p <= '9') {
      zero = false;
      break;
    }
  }
  char* text = digits;
  const bool lead_zero = digits[0] == '0';  // integer part 0: "0.xxx"
  if (value < 0 && !zero) *--text = '-';
  auto len = static_cast<std::size_t>(end - text);
  if (len > static_cast<std::size_t>(w) && lead_zero) {
    // Drop the optional "0" before the point: "-.500", ".500".
    if (text[0] == '-') {
      text[1] = '-';
      ++text;
    } else {
      ++text;
    }
    --len;
  }
  pad_left(text, len);
}

// ---------------------------------------------------------------- read and write

[[noreturn]] void fail_read(const Stream& stream, ReadOutcome outcome) {
  std::string diag =
      outcome == ReadOutcome::EndOfFile ? "end of file during read" : "input conversion error";
  diag += ": unit " + std::to_string(stream.unit()) + ", file \"" + stream.name() + "\"";
  if (stream.line_number() > 0) {
    diag += (outcome == ReadOutcome::EndOfFile ? ", after line " : ", line ") +
            std::to_string(stream.line_number());
  }
  fatal_error(std::move(diag));
}

[[noreturn]] void fail_read(const Stream& stream, ReadOutcome outcome, std::string_view field,
                            std::size_t first_column) {
  if (outcome == ReadOutcome::EndOfFile) fail_read(stream, outcome);
  std::string diag = "input conversion error: unit " + std::to_string(stream.unit()) + ", file \"" +
                     stream.name() + "\", line " + std::to_string(stream.line_number());
  if (first_column > 0 && !field.empty()) {
    diag += ", columns " + std::to_string(first_column) + "-" +
            std::to_string(first_column + field.size() - 1);
  }
  diag += ", field \"" + printable(field) + "\"";
  fatal_error(std::move(diag));
}

ReadOutcome read_fields(Stream& stream, const Layout& layout, std::span<const ReadItem> items,
                        unsigned returns) {
  const std::vector<FieldDesc>& fields = layout.fields();
  std::string_view line;
  if (!stream.read_line_view(line)) {
    return unasked(stream, ReadOutcome::EndOfFile, returns, {}, 0);
  }
  std::size_t pos = 0;  // next column of the line, 0-based
  std::size_t fi = 0;   // next field of the layout
  for (const ReadItem& it : items) {
    for (std::size_t j = 0; j < it.count; ++j) {
      if (fi == fields.size()) {
        if (!stream.read_line_view(line)) {
          return unasked(stream, ReadOutcome::EndOfFile, returns, {}, 0);
        }
        pos = 0;
        fi = 0;
      }
      const FieldDesc& f = fields[fi++];
      check_match(f, it);
      const auto w = static_cast<std::size_t>(f.w);
      const std::string_view avail = pos < line.size() ? line.substr(pos, w) : std::string_view();
      if (f.kind == 'A') {
        char* dst = static_cast<char*>(it.data) + j * it.len;
        if (!avail.empty()) std::memcpy(dst, avail.data(), avail.size());
        std::memset(dst + avail.size(), ' ', w - avail.size());
        pos += w;
        continue;
      }
      std::string_view text = avail;
      const std::size_t column = pos + 1;
      const std::size_t comma = text.find(',');
      if (comma != std::string_view::npos) {
        text = text.substr(0, comma);
        pos += comma + 1;
      } else {
        pos += w;
      }
      const bool ok = f.kind == 'I' ? parse_int_field(text, static_cast<std::int32_t*>(it.data)[j])
                                    : parse_real_field(text, f.d, static_cast<double*>(it.data)[j]);
      if (!ok) return unasked(stream, ReadOutcome::ConversionError, returns, text, column);
    }
  }
  return ReadOutcome::Success;
}

ReadOutcome read_fields(Stream& stream, const Layout& layout, std::initializer_list<ReadItem> items,
                        unsigned returns) {
  return read_fields(stream, layout, std::span<const ReadItem>(items.begin(), items.size()),
                     returns);
}

void write_fields(Stream& stream, const Layout& layout, std::span<const WriteItem> items) {
  const std::vector<FieldDesc>& fields = layout.fields();
  std::string line;
  line.reserve(128);
  std::size_t fi = 0;
  for (const WriteItem& it : items) {
    for (std::size_t j = 0; j < it.count; ++j) {
      if (fi == fields.size()) {
        stream.write_line(line);
        line.clear();
        fi = 0;
      }
      const FieldDesc& f = fields[fi++];
      check_match(f, it);
      switch (f.kind) {
        case 'I':
          format_int_field(static_cast<const std::int32_t*>(it.data)[j], f.w, line);
          break;
        case 'F':
          format_real_field(static_cast<const double*>(it.data)[j], f.w, f.d, line);
          break;
        default:
          line.append(static_cast<const char*>(it.data) + j * it.len, it.len);
          break;
      }
    }
  }
  stream.write_line(line);
}

void write_fields(Stream& stream, const Layout& layout, std::initializer_list<WriteItem> items) {
  write_fields(stream, layout, std::span<const WriteItem>(items.begin(), items.size()));
}

}  // namespace velmo
