/*
 * Turns a CSV table into rows of optional values. The header is mapped once to a list of column
 * indices, and the cells of each later line are stored through that list, so the file may order
 * its columns freely. The first problem throws, and the rows read until then are dropped.
 */
#include "gmpe/cases_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>

#include "gmpe/models.h"
#include "tool/input_file.h"
#include "tool/tool_error.h"

namespace velmo::gmpe {

namespace {

// The order is tied to set_value: the first six names match its slots by index, and region, which
// is not a number, must stay last.
constexpr std::array<std::string_view, 7> kColumns = {"mw",   "rjb",   "rrup",  "vs30",
                                                      "rake", "depth", "region"};

std::string_view trimmed(std::string_view s) {
  // The carriage return counts as a blank, so files with CRLF line ends read like others.
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    // At the last field comma is npos and the count becomes huge, which substr clips to the end of
    // the line. "6.5,,400" gives three fields, the middle one empty; quotes have no special
    // meaning.
    fields.push_back(trimmed(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// The column numbers of the header's names (index into kColumns).
std::vector<std::size_t> header_columns(std::string_view line, const std::string& where) {
  std::vector<std::size_t> columns;
  for (std::string_view name : fields_of(line)) {
    std::size_t k = 0;
    while (k < kColumns.size() && kColumns[k] != name) ++k;
    if (k == kColumns.size())
      throw CasesError(where + ": unknown column \"" + std::string(name) +
                       "\" (columns: mw, rjb, rrup, vs30, rake, depth, region)");
    for (std::size_t seen : columns)
      if (seen == k) throw CasesError(where + ": column \"" + std::string(name) + "\" twice");
    columns.push_back(k);
  }
  return columns;
}

void set_value(CaseValues& v, std::size_t column, std::string_view text, const std::string& where) {
  const std::string name(kColumns[column]);
  if (name == "region") {
    v.region = region_named(text);
    if (!v.region)
      throw CasesError(where + ": region \"" + std::string(text) +
                       "\": not global, california, china-turkey or italy-japan");
    return;
  }
  const std::optional<double> x = number_from_text(text);
  if (!x) throw CasesError(where + ": " + name + " \"" + std::string(text) + "\": not a number");
  std::optional<double>* slots[] = {&v.mw, &v.rjb, &v.rrup, &v.vs30, &v.rake, &v.depth};
  *slots[column] = *x;
}

}  // namespace

std::optional<double> number_from_text(std::string_view text) {
  text = trimmed(text);
  // from_chars accepts a minus sign but no plus sign.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double x = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
  // from_chars stops at the first foreign character and also reads "inf" and "nan", so "6.5km"
  // fails the end test and "inf" the isfinite test.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(x))
    return std::nullopt;
  return x;
}

std::vector<CaseRow> read_cases_file(const std::string& file) {
  std::istringstream in;
  try {
    in.str(read_input_file(file, kLargestTextInput, "a table of cases"));
  } catch (const InputFileError& e) {
    throw CasesError(e.what());
  }
  std::string line;
  if (!std::getline(in, line)) throw CasesError(file + ":1: no header line");
  const std::vector<std::size_t> columns = header_columns(line, file + ":1");
  std::vector<CaseRow> rows;
  // Blank lines are skipped but still counted, so messages give the line's true place in the file.
  for (int number = 2; std::getline(in, line); ++number) {
    if (trimmed(line).empty()) continue;
    const std::string where = file + ":" + std::to_string(number);
    // These views point into line and are valid only until the next getline overwrites it.
    const std::vector<std::string_view> fields = fields_of(line);
    if (fields.size() != columns.size())
      throw CasesError(where + ": " + std::to_string(fields.size()) + " fields, the header has " +
                       std::to_string(columns.size()));
    CaseRow row{number, {}};
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (!fields[i].empty()) set_value(row.values, columns[i], fields[i], where);
    rows.push_back(row);
  }
  if (in.bad()) throw CasesError(file + ": cannot be read");
  return rows;
}

}  // namespace velmo::gmpe
