// The field reader over every layout the program reads or writes.
//
// For each layout, the input is read with items for two and a half turns of the
// layout (so that it wraps onto further lines), once with both outcomes returned
// and once with neither, and again from the same text with CR LF line ends. The
// checks: the outcome and the values do not depend on the line ends; an outcome
// that is not returned ends the run with the diagnostic of its unit and file;
// every value read is written back as the formatted-output reference gives it,
// and a written line reads back to the same values. The field conversions are
// also driven directly on the first line, where blanks must not matter.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "records/fields.h"
#include "records/stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace velmo::fuzz {
namespace {

constexpr int kUnit = 9;
constexpr const char* kName = "fields.txt";

const char* const kLayouts[] = {
    "(A80)",  "(9F8.3)", "(3I5)",    "(16I5)",      "(10F8.3)",   "(I5,F10.6,I5)",
    "(20A4)", "(10I8)",  "(5F15.8)", "(4I8,F15.8)", "(4I8,F8.3)", "(I3,A1,I3)",
};

// Storage for one item per field: field p of the walk is field p % n of the layout.
struct Values {
  std::vector<std::int32_t> ints;
  std::vector<double> reals;
  std::vector<char> text;
  std::vector<ReadItem> items;

  Values(const Layout& layout, std::size_t count) {
    const auto& f = layout.fields();
    std::size_t ni = 0, nr = 0, nt = 0;
    for (std::size_t p = 0; p < count; ++p) {
      const FieldDesc& d = f[p % f.size()];
      if (d.kind == 'I') ++ni;
      if (d.kind == 'F') ++nr;
      if (d.kind == 'A') nt += static_cast<std::size_t>(d.w);
    }
    // Distinct starting values, so that an item a read leaves alone is seen.
    ints.assign(ni, 0x5a5a5a5a);
    reals.assign(nr, -7.25);
    text.assign(nt, '#');
    ni = nr = nt = 0;
    for (std::size_t p = 0; p < count; ++p) {
      const FieldDesc& d = f[p % f.size()];
      if (d.kind == 'I') items.push_back(item(ints[ni++]));
      if (d.kind == 'F') items.push_back(item(reals[nr++]));
      if (d.kind == 'A') {
        items.push_back(text_items(text.data() + nt, 1, static_cast<std::size_t>(d.w)));
        nt += static_cast<std::size_t>(d.w);
      }
    }
  }
  bool same(const Values& o) const {
    return ints == o.ints && text == o.text && reals.size() == o.reals.size() &&
           (reals.empty() ||
            std::memcmp(reals.data(), o.reals.data(), reals.size() * sizeof(double)) == 0);
  }
};

ReadOutcome read_all(const std::string& text, const Layout& layout, Values& v, std::size_t& lines) {
  Stream s(kUnit, kName);
  s.attach_text(text);
  const ReadOutcome r = read_fields(s, layout, std::span<const ReadItem>(v.items), kReturnBoth);
  lines = s.line_number();
  return r;
}

// The reference text of an I field: printf, or asterisks when it does not fit.
std::string expected_int(std::int32_t v, int w) {
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%*d", w, v);
  return n > w ? std::string(static_cast<std::size_t>(w), '*') : std::string(buf);
}

// The reference text of an F field of a value that is finite: printf's exact
// rounding (ties to even on the binary value), no sign on a value that rounds to
// zero, asterisks when it does not fit. (Every layout here has w - d >= 4, so the
// optional "0" before the point always fits when anything does.)
std::string expected_real(double v, int w, int d) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", d, v);
  std::string s = buf;
  if (s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);
  if (s.size() > static_cast<std::size_t>(w)) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// How far a value written with d decimals and read back may lie from it: half a
// unit of the last decimal, and the rounding of that decimal to a double.
double decimal_tolerance(double x, int d) {
  const double ulp = std::nextafter(std::fabs(x), INFINITY) - std::fabs(x);
  return 0.5 * std::pow(10.0, -d) * (1.0 + 1e-9) + 4.0 * ulp;
}

void check_written_fields(const Layout& layout, const Values& v) {
  const auto& f = layout.fields();
  std::size_t ni = 0, nr = 0;
  for (std::size_t p = 0; p < v.items.size(); ++p) {
    const FieldDesc& d = f[p % f.size()];
    std::string out;
    if (d.kind == 'I') {
      const std::int32_t x = v.ints[ni++];
      format_int_field(x, d.w, out);
      FUZZ_CHECK(out == expected_int(x, d.w));
      // A value read from w columns always fits back into them.
      FUZZ_CHECK(out[0] != '*');
    } else if (d.kind == 'F') {
      const double x = v.reals[nr++];
      FUZZ_CHECK(std::isfinite(x));
      format_real_field(x, d.w, d.d, out);
      FUZZ_CHECK(out == expected_real(x, d.w, d.d));
      if (out[0] != '*') {
        double back = 0.0;
        FUZZ_CHECK(parse_real_field(out, d.d, back));
        FUZZ_CHECK(std::fabs(back - x) <= decimal_tolerance(x, d.d));
      }
    }
  }
}

// The values written with the layout and read back: integers and text exactly,
// reals to the layout's decimals. Skipped when a real overflows its field.
void check_round_trip(const Layout& layout, const Values& v) {
  const auto& f = layout.fields();
  std::size_t nr = 0;
  for (std::size_t p = 0; p < v.items.size(); ++p) {
    const FieldDesc& d = f[p % f.size()];
    if (d.kind != 'F') continue;
    std::string out;
    format_real_field(v.reals[nr++], d.w, d.d, out);
    if (out[0] == '*') return;
  }
  Stream w(kUnit, kName);
  w.attach_text({});
  const std::vector<WriteItem> sources(v.items.begin(), v.items.end());
  write_fields(w, layout, std::span<const WriteItem>(sources));
  const std::string written = w.output();
  // Lines end in CR LF and hold only the fields that received items.
  std::size_t lines = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\n') {
      FUZZ_CHECK(i > 0 && written[i - 1] == '\r');
      ++lines;
    }
  }
  FUZZ_CHECK(lines == (v.items.size() + f.size() - 1) / f.size());
  FUZZ_CHECK(written.size() <= lines * 82);

  Values back(layout, v.items.size());
  std::size_t read_lines = 0;
  FUZZ_CHECK(read_all(written, layout, back, read_lines) == ReadOutcome::Success);
  FUZZ_CHECK(read_lines == lines);
  FUZZ_CHECK(back.ints == v.ints);
  FUZZ_CHECK(back.text == v.text);
  nr = 0;
  for (std::size_t p = 0; p < v.items.size(); ++p) {
    const FieldDesc& d = f[p % f.size()];
    if (d.kind != 'F') continue;
    const double x = v.reals[nr];
    const double y = back.reals[nr++];
    FUZZ_CHECK(std::fabs(x - y) <= decimal_tolerance(x, d.d));
  }
}

void fuzz_layout(const std::string& text, const std::string& crlf, const char* layout_text) {
  const Layout layout(layout_text);
  const std::size_t n = layout.fields().size();
  const std::size_t count = 2 * n + n / 2 + 1;

  Values a(layout, count);
  std::size_t lines_a = 0;
  const ReadOutcome ra = read_all(text, layout, a, lines_a);

  Values b(layout, count);
  std::size_t lines_b = 0;
  const ReadOutcome rb = read_all(crlf, layout, b, lines_b);
  FUZZ_CHECK(ra == rb);
  FUZZ_CHECK(lines_a == lines_b);
  FUZZ_CHECK(a.same(b));
  FUZZ_CHECK(lines_a <= (count + n - 1) / n);

  // Neither outcome returned: a failure ends the run naming the unit and file.
  Values c(layout, count);
  Stream s(kUnit, kName);
  s.attach_text(text);
  try {
    FUZZ_CHECK(read_fields(s, layout, std::span<const ReadItem>(c.items)) == ReadOutcome::Success);
    FUZZ_CHECK(ra == ReadOutcome::Success);
  } catch (const RunStop& stop) {
    check_fatal(stop, kUnit, kName);
    FUZZ_CHECK(ra != ReadOutcome::Success);
    FUZZ_CHECK(stop.message.starts_with(ra == ReadOutcome::EndOfFile ? "end of file"
                                                                     : "input conversion error"));
  }
  FUZZ_CHECK(a.same(c));

  if (ra == ReadOutcome::Success) {
    check_written_fields(layout, a);
    check_round_trip(layout, a);
  }
}

// A stream on a FILE* (as the files of a run are read) gives the same lines as
// one on the text in memory.
void check_file_lines(std::string& text) {
  Stream mem(kUnit, kName);
  mem.attach_text(text);
  std::FILE* f = text.empty() ? nullptr : ::fmemopen(text.data(), text.size(), "r");
  if (!f) return;
  Stream file(kUnit, kName);
  file.attach(f);
  std::string a, b;
  for (;;) {
    const bool more = mem.read_line(a);
    FUZZ_CHECK(more == file.read_line(b));
    if (!more) break;
    FUZZ_CHECK(a == b);
    FUZZ_CHECK(mem.line_number() == file.line_number());
  }
  std::fclose(f);
}

// The I field rules written out plainly, on a text without blanks: an optional
// sign and digits, in the 32-bit range; empty is 0. False for a conversion error.
bool reference_int(std::string_view p, std::int32_t& v) {
  if (p.empty()) {
    v = 0;
    return true;
  }
  const bool negative = p[0] == '-';
  if (p[0] == '+' || p[0] == '-') p.remove_prefix(1);
  if (p.empty() || p.find_first_not_of("0123456789") != std::string_view::npos) return false;
  p.remove_prefix(std::min(p.find_first_not_of('0'), p.size()));
  if (p.size() > 10) return false;
  long long x = p.empty() ? 0 : std::stoll(std::string(p));
  if (negative) x = -x;
  if (x < INT32_MIN || x > INT32_MAX) return false;
  v = static_cast<std::int32_t>(x);
  return true;
}

// The F field rules written out plainly, on a text without blanks: the mantissa's
// digits, the point placed (d implied decimals when there is none), the exponent
// after an E, D or Q or a bare sign, the whole handed to strtod. False for a
// conversion error, and for a value beyond the largest double.
bool reference_real(std::string_view p, int d, double& v) {
  if (p.empty()) {
    v = 0.0;
    return true;
  }
  std::size_t i = 0;
  std::string number;
  if (p[i] == '+' || p[i] == '-') number += p[i++];
  std::string digits;
  long long point = -1;  // digits before the point
  for (; i < p.size(); ++i) {
    if (p[i] >= '0' && p[i] <= '9') {
      digits += p[i];
    } else if (p[i] == '.' && point < 0) {
      point = static_cast<long long>(digits.size());
    } else {
      break;
    }
  }
  if (digits.empty()) return false;
  long long exponent = 0;
  if (i < p.size()) {
    const bool letter = std::string_view("EeDdQq").find(p[i]) != std::string_view::npos;
    if (letter) ++i;
    bool negative = false;
    if (i < p.size() && (p[i] == '+' || p[i] == '-')) {
      negative = p[i++] == '-';
    } else if (!letter) {
      return false;
    }
    const std::size_t first = i;
    for (; i < p.size() && p[i] >= '0' && p[i] <= '9'; ++i) {
      exponent = std::min(exponent * 10 + (p[i] - '0'), 1000000000LL);
    }
    if (i == first || i != p.size()) return false;
    if (negative) exponent = -exponent;
  }
  const long long decimals =
      point < 0 ? d : static_cast<long long>(digits.size()) - point;  // digits after the point
  number += digits + "e" + std::to_string(exponent - decimals);
  v = std::strtod(number.c_str(), nullptr);
  return std::isfinite(v);
}

// Blanks anywhere in an I or F field are ignored, and the conversions agree with
// the rules written out plainly.
void fuzz_conversions(std::string_view line) {
  std::string packed;
  for (const char ch : line) {
    if (ch != ' ') packed += ch;
  }
  std::int32_t i1 = 0, i2 = 0, i3 = 0;
  const bool ok1 = parse_int_field(line, i1);
  FUZZ_CHECK(ok1 == parse_int_field(packed, i2));
  FUZZ_CHECK(ok1 == reference_int(packed, i3));
  if (ok1) FUZZ_CHECK(i1 == i2 && i1 == i3);
  for (const int d : {0, 3, 6, 8}) {
    double r1 = 0.0, r2 = 0.0, r3 = 0.0;
    const bool ok = parse_real_field(line, d, r1);
    FUZZ_CHECK(ok == parse_real_field(packed, d, r2));
    FUZZ_CHECK(ok == reference_real(packed, d, r3));
    if (ok) {
      FUZZ_CHECK(std::isfinite(r1));
      FUZZ_CHECK(std::memcmp(&r1, &r2, sizeof r1) == 0);
      FUZZ_CHECK(std::memcmp(&r1, &r3, sizeof r1) == 0);
    }
  }
}

}  // namespace
}  // namespace velmo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo::fuzz;
  reset_console();
  std::string text = input_text(data, size);
  const std::string crlf = with_crlf(text);
  for (const char* layout : kLayouts) fuzz_layout(text, crlf, layout);
  const std::string_view first = std::string_view(text).substr(0, text.find('\n'));
  fuzz_conversions(first.substr(0, 4096));
  check_file_lines(text);
  return 0;
}
