/*
 * Turns delimited text into rows of cells keyed by canonical column name. The delimiter is taken
 * from the first meaningful line, csv_rows splits the text with it, and the first row then decides
 * between header names and positional ones. Findings about columns and row lengths are collected
 * in the table, so one pass reports them together and the caller has to look at `problems`; a
 * header separated by an unsupported character throws.
 */
#include "tool/station_table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tool/input_file.h"
#include "tool/tool_error.h"

namespace velmo {

std::string StationProblem::text() const {
  return origin.text() + ": " + (column.empty() ? "" : column + ": ") + what;
}

std::string station_column(const std::string& given) {
  std::string n;
  // tolower is undefined for a negative char other than EOF, so each byte goes through unsigned
  // char first.
  for (char c : given) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n == "station" || n == "code") return "name";
  if (n == "lon") return "longitude";
  if (n == "lat") return "latitude";
  if (n == "elev") return "elevation";
  return n;
}

namespace {

bool known(const StationColumns& c, const std::string& name) {
  return std::find(c.known.begin(), c.known.end(), name) != c.known.end();
}

// The column as this tool reads it: `station` and `code` are the station code's own
// column where the tool reads one, otherwise aliases of `name`.
std::string column_of(const StationColumns& c, const std::string& given) {
  const std::string name = station_column(given);
  std::string lower;
  for (char ch : given) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // station_column folds station, code and name into one; the lowered spelling tells them apart
  // again. For a tool that knows `station`, "Code" becomes station while "Name" stays name.
  if (name == "name" && lower != "name" && known(c, "station")) return "station";
  return name;
}

// The first line that is neither blank nor a comment.
std::string_view first_line(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
    const auto a = line.find_first_not_of(" \t\r");
    if (a != std::string_view::npos && line[a] != '#') return line;
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return {};
}

// The delimiter of the table, or a refusal that says what the header holds.
char delimiter_of(const std::string& file, std::string_view header) {
  // 0 means that no delimiter was found: name|lat is then refused, while a lone name passes as a
  // one-column table.
  const char d = detect_delimiter(header);
  if (d != 0) return d;
  for (char c : std::string_view("|:/")) {
    if (header.find(c) != std::string_view::npos)
      throw ToolError(file + ": the columns seem separated by '" + std::string(1, c) +
                      "'; a station table is separated by commas, semicolons or tabs");
  }
  return ',';  // one column, or none
}

void read_header(StationTable& t, const CsvRow& header, const StationColumns& columns) {
  for (const std::string& given : header.fields) {
    const std::string name = column_of(columns, given);
    t.columns.push_back(name);
    if (!known(columns, name))
      t.warnings.push_back(header.origin.text() + ": " + one_line(given) +
                           ": unknown column, kept but not read");
  }
  // A missing column is recorded against the header's origin and reading goes on.
  for (const std::string& need : columns.required)
    if (std::find(t.columns.begin(), t.columns.end(), need) == t.columns.end())
      t.problems.push_back({header.origin, need, "missing column"});
}

}  // namespace

StationTable read_station_table(const std::string& file, const std::string& given_text,
                                const StationColumns& columns) {
  // A spreadsheet may begin its UTF-8 text with a byte-order mark: not part of the header.
  static const std::string kByteOrderMark = "\xEF\xBB\xBF";
  const std::string_view text =
      std::string_view(given_text).substr(given_text.rfind(kByteOrderMark, 0) == 0 ? 3 : 0);
  StationTable t;
  t.file = file;
  t.delimiter = delimiter_of(file, first_line(text));
  const std::vector<CsvRow> rows = csv_rows(file, std::string(text), t.delimiter);
  if (rows.empty()) return t;
  // One known name is enough to make the first row a header; if all its names are unknown, it is
  // read as data.
  t.has_header =
      std::any_of(rows[0].fields.begin(), rows[0].fields.end(),
                  [&](const std::string& f) { return known(columns, column_of(columns, f)); });
  if (t.has_header) {
    read_header(t, rows[0], columns);
  } else {
    t.columns = columns.positional;
  }
  for (std::size_t r = t.has_header ? 1 : 0; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    StationRow s;
    s.origin = row.origin;
    const std::size_t named = std::max(t.columns.size(), columns.positional.size());
    // With 3 header columns and 5 positional ones, 3 to 5 fields pass while 2 or 6 drop the row.
    // Without a header a short row passes, and get() returns null for its absent cells.
    if (row.fields.size() > named || (t.has_header && row.fields.size() < t.columns.size())) {
      t.problems.push_back({row.origin, "", "expected " + std::to_string(t.columns.size()) +
                                                " fields, got " + std::to_string(row.fields.size())});
      continue;
    }
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      // Past the header's columns the positional name at the same index applies; the length check
      // keeps `i` inside that list.
      const std::string& name = i < t.columns.size() ? t.columns[i] : columns.positional[i];
      // emplace keeps the first value, so with both lat and latitude columns the earlier non-empty
      // field wins.
      if (!row.fields[i].empty()) s.cells.emplace(name, row.fields[i]);
    }
    t.rows.push_back(std::move(s));
  }
  return t;
}

StationTable read_station_table_file(const std::string& file, const StationColumns& columns) {
  return read_station_table(file, read_input_file(file, kLargestTextInput, "a station table"),
                            columns);
}

}  // namespace velmo
