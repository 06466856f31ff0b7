// Which format a content is in, from the content alone.
#include <algorithm>
#include <cctype>

#include "formats/fortran_blocks.h"
#include "formats/mseed_file.h"
#include "formats/readers.h"
#include "formats/sac_file.h"
#include "formats/text_lines.h"

namespace velmo {

namespace {

// The views point into content and are valid only as long as it is. A last line without a newline
// counts, and a final newline adds no empty line: "a\nb\n" gives two lines.
std::vector<std::string_view> first_lines(std::string_view content, std::size_t count) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (lines.size() < count && pos < content.size()) {
    std::size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) end = content.size();
    std::string_view l = content.substr(pos, end - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    pos = end + 1;
  }
  return lines;
}

// The fields adjoin, so they are cut by position, not by blanks: 4 fields of 8 need at least 32
// characters. Text beyond the last field is not looked at.
bool ints_in_columns(std::string_view line, std::size_t count, std::size_t width) {
  if (line.size() < count * width) return false;
  for (std::size_t k = 0; k < count; ++k) {
    std::int64_t v = 0;
    if (!parse_int(line.substr(k * width, width), v)) return false;
  }
  return true;
}

// Accepts rows of one or two numbers under at most one line of other text. A second such line, or
// one after the first row, refuses the content; lines empty once their comment is removed do not
// count.
bool columns_of_numbers(const std::vector<std::string_view>& lines) {
  std::size_t rows = 0;
  bool header = false;
  for (const std::string_view l : lines) {
    const auto f = split_fields(without_comment(l), true);
    if (f.empty()) continue;
    double v = 0;
    bool numbers = f.size() <= 2;
    for (const auto x : f) numbers = numbers && parse_double(x, v);
    if (!numbers) {
      if (rows > 0 || header) return false;
      header = true;
      continue;
    }
    ++rows;
  }
  return rows > 0;
}

// USC volume 1: line 1 "... OF UNCORRECTED ACCELEROGRAM DATA OF ..." (or line 2,
// under a line 1 "CORRECTED ACCELEROGRAM"), and columns 73-74 of text lines 2-13
// numbers (the length of the text on the line).
bool usc_text(const std::vector<std::string_view>& lines) {
  constexpr std::string_view kV1 = "OF UNCORRECTED ACCELEROGRAM DATA OF";
  if (lines.size() < 13) return false;
  const bool v1 = lines[0].find(kV1) != std::string_view::npos;
  const bool corrected = lines[1].find(kV1) != std::string_view::npos &&
                         lines[0].find("CORRECTED ACCELEROGRAM") != std::string_view::npos;
  if (!v1 && !corrected) return false;
  // One or two digits, right- or left-aligned ("21", " 9", "9 "); a left-aligned one may
  // end the line when its trailing blank was stripped.
  for (std::size_t k = 1; k < 13; ++k) {
    // 73 characters are enough, because substr cuts its length at the end of the line and then
    // yields the single digit.
    if (lines[k].size() < 73) return false;
    const std::string_view digits = trim(lines[k].substr(72, 2));
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        }))
      return false;
  }
  return true;
}

// The older strong-motion text formats, in the order that tells the look-alikes
// apart (COSMOS is tested before them).
std::string older_text_format(const std::vector<std::string_view>& lines) {
  // Needs at least one line; detect_format returns before this call when there is none.
  const std::string_view l1 = lines[0];
  const std::string_view l2 = lines.size() > 1 ? lines[1] : std::string_view();
  // Tested ahead of csmip, since a first line beginning "Uncorrected accelerogram data" that also
  // names GNS Science would satisfy both.
  if (contains_nocase(l1, "GNS Science") && (contains_nocase(l1, "Corrected accelerogram") ||
                                             contains_nocase(l1, "Uncorrected accelerogram")))
    return "geonet";
  if (usc_text(lines)) return "usc";
  if (lines.size() >= 8 && trim(lines[7]) == "UNIVERSIDAD DE CHILE - RENADIC") return "renadic";
  if ((starts_with_nocase(l1, "Corrected accelerogram") &&
       starts_with_nocase(l2, "Uncorrected accelerogram data")) ||
      starts_with_nocase(l1, "Uncorrected accelerogram data") ||
      starts_with_nocase(l1, "Response and Fourier amplitude spectra"))
    return "csmip";
  if (trim(l1) == "1 UNCORRECTED ACCELEROGRAM" || trim(l1) == "2 CORRECTED ACCELEROGRAM")
    return "smc";
  if (trim(l1) == "#Earthquake Information") return "cwa";
  if (trim(l1) == "STRONG GROUND MOTION RECORDS OF TURKIYE") return "afad";
  if (lines.size() >= 7 && lines[6].starts_with("ARCHIVO ESTANDAR DE ACELERACION")) return "unam";
  if (lines.size() >= 7 && l1.starts_with("* VOL") && lines[6].starts_with("COMP")) return "bhrc";
  return "";
}

}  // namespace

// The binary formats are tried on the whole content before it is cut into lines. After them come
// the formats with a distinctive text, then those known by their layout alone, and last the
// loosest test, plain columns. An empty string means that nothing matched.
std::string detect_format(std::string_view content) {
  bool swap = false;
  if (sac_byte_order(content, swap)) return "sac";
  if (looks_like_mseed(content)) return "mseed";
  // The ESM test needs as many as 64 lines; the column test also judges by these lines alone, not
  // by the rest of the content.
  const auto lines = first_lines(content, 64);
  if (lines.empty()) return "";
  if (lines[0].starts_with("Origin Time")) return "knet";
  if (lines[0].find("(Format v") != std::string_view::npos) return "cosmos";
  if (const std::string older = older_text_format(lines); !older.empty()) return older;
  if (lines.size() >= 4 && lines[3].find("NPTS") != std::string_view::npos &&
      lines[3].find("DT") != std::string_view::npos)
    return "at2";
  // The answer is "esm" only when there are 64 lines and each of them holds a colon; one line
  // without a colon leaves the content to the tests below.
  if (lines.size() == 64 || content.find("SAMPLING_INTERVAL_S:") != std::string_view::npos) {
    bool keys = lines.size() == 64;
    for (const auto l : lines) keys = keys && l.find(':') != std::string_view::npos;
    if (keys) return "esm";
  }
  if (lines.size() >= 4 && ints_in_columns(lines[0], 4, 8) && ints_in_columns(lines[2], 10, 8) &&
      ints_in_columns(lines[3], 10, 8))
    return "velmo";
  if (columns_of_numbers(lines)) return "columns";
  return "";
}

}  // namespace velmo
