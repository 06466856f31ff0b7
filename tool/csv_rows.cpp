#include "tool/csv_rows.h"

#include <charconv>
#include <system_error>

#include "tool/tool_error.h"

namespace velmo {

namespace {

std::string trimmed(const std::string& f) {
  const auto a = f.find_first_not_of(" \t");
  return a == std::string::npos ? "" : f.substr(a, f.find_last_not_of(" \t") - a + 1);
}

bool skipped(std::string_view line) {
  const auto a = line.find_first_not_of(" \t\r");
  return a == std::string_view::npos || line[a] == '#';
}

bool number_text(std::string_view f) {
  if (!f.empty() && (f[0] == '+' || f[0] == '-')) f.remove_prefix(1);
  if (f.empty() || f[0] == '+' || f[0] == '-') return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
  return ec == std::errc() && end == f.data() + f.size();
}

// One record from `at` (which it moves past the record's end); `lines` counts the
// line breaks it passed. False at an unclosed quote.
bool next_record(std::string_view text, std::size_t& at, char delimiter,
                 std::vector<std::string>& fields, int& lines) {
  fields.assign(1, "");
  std::string raw;  // the current field, with a marker of where quoting kept blanks
  bool quoted = false, was_quoted = false;
  auto finish = [&] {
    if (was_quoted && !raw.empty() && raw[0] == '\'' && formula_like(raw)) raw.erase(0, 1);
    fields.back() = was_quoted ? raw : trimmed(raw);
    raw.clear();
    was_quoted = false;
  };
  while (at < text.size()) {
    const char c = text[at++];
    if (quoted) {
      if (c == '"' && at < text.size() && text[at] == '"') {
        raw += '"';
        ++at;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n') ++lines;
        raw += c;
      }
    } else if (c == '"') {
      if (trimmed(raw).empty()) raw.clear();
      quoted = was_quoted = true;
    } else if (c == delimiter) {
      finish();
      fields.emplace_back();
    } else if (c == '\n') {
      ++lines;
      break;
    } else if (c != '\r' || (at < text.size() && text[at] != '\n')) {
      if (!was_quoted) raw += c;
    }
  }
  if (quoted) return false;
  finish();
  return true;
}

}  // namespace

bool formula_like(std::string_view field) {
  const std::size_t i = field.find_first_not_of('\'');
  if (i == std::string_view::npos) return false;
  const char c = field[i];
  if (c != '=' && c != '+' && c != '-' && c != '@') return false;
  return i > 0 || !number_text(field);
}

std::vector<CsvRow> csv_rows(const std::string& file, std::string_view text, char delimiter) {
  std::vector<CsvRow> rows;
  std::size_t at = 0;
  int line = 1;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string_view first = text.substr(at, end == std::string_view::npos ? end : end - at);
    if (skipped(first)) {
      at = end == std::string_view::npos ? text.size() : end + 1;
      ++line;
      continue;
    }
    CsvRow row;
    row.origin = {file, line};
    int lines = 0;
    if (!next_record(text, at, delimiter, row.fields, lines))
      throw ToolError(row.origin.text() + ": a quoted field is not closed");
    line += lines;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> csv_fields(std::string_view line, char delimiter) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  int lines = 0;
  if (!next_record(line, at, delimiter, fields, lines)) {
    // An unclosed quote on one line: the rest of the line is the last field.
  }
  return fields;
}

std::string csv_field_text(const std::string& field, char delimiter) {
  // A spreadsheet would run it as a formula: an apostrophe in front, in quotes.
  if (formula_like(field)) {
    std::string out = "\"'";
    for (char c : field) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  }
  // '#' first would make the row a comment where the field starts it (or follows
  // only empty fields of a tab-separated row); blanks at the ends would be dropped.
  const bool plain = field.find_first_of(std::string("\"\r\n") + delimiter) == std::string::npos &&
                     (field.empty() || (field.front() != ' ' && field.front() != '\t' &&
                                        field.front() != '#' && field.back() != ' ' &&
                                        field.back() != '\t'));
  if (plain) return field;
  std::string out = "\"";
  for (char c : field) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string csv_row_text(const std::vector<std::string>& fields, char delimiter) {
  std::string row;
  bool blank = true;  // so far only empty fields and delimiters
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) row += delimiter;
    row += csv_field_text(fields[i], delimiter);
    blank = blank && fields[i].empty();
  }
  // A row of empty fields alone would read as a blank line (with one field, or
  // separated by tabs): its first field is written quoted.
  return blank && (fields.size() == 1 || delimiter == '\t') ? "\"\"" + row : row;
}

char detect_delimiter(std::string_view header) {
  int comma = 0, semicolon = 0, tab = 0;
  bool quoted = false;
  for (char c : header) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    comma += c == ',';
    semicolon += c == ';';
    tab += c == '\t';
  }
  if (comma == 0 && semicolon == 0 && tab == 0) return 0;
  if (comma >= semicolon && comma >= tab) return ',';
  return semicolon >= tab ? ';' : '\t';
}

std::string delimiter_name(char delimiter) {
  switch (delimiter) {
    case ',':
      return "comma";
    case ';':
      return "semicolon";
    case '\t':
      return "tab";
  }
  return std::string("'") + delimiter + "'";
}

}  // namespace velmo
