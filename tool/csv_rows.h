// Rows of a CSV text: RFC 4180 quoting (a field in double quotes may hold the
// delimiter, line breaks and "" for one quote), one header row naming the
// columns, blank lines and lines starting with '#' skipped, blanks around an
// unquoted field dropped. Each row keeps where it starts (FILE:LINE) as a value.
//
// A field a spreadsheet would take for a formula (formula_like: starting with =, +,
// - or @, not a number such as -1.5) is written in quotes with an apostrophe in
// front, "'=A1", as the usual CSV-injection guidance says; a quoted field that
// starts with an apostrophe followed by such a field reads back without that
// apostrophe, so every written field reads back as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct CsvOrigin {
  std::string file;
  int line = 0;  // from 1
  std::string text() const { return file + ":" + std::to_string(line); }
};

struct CsvRow {
  CsvOrigin origin;
  std::vector<std::string> fields;
};

// The rows of `text` (the first is the header, when the text has one), split at
// `delimiter`. Throws ToolError "FILE:LINE: a quoted field is not closed".
std::vector<CsvRow> csv_rows(const std::string& file, std::string_view text, char delimiter);

// One line split at `delimiter`, with the same quoting rules.
std::vector<std::string> csv_fields(std::string_view line, char delimiter);

// Whether a spreadsheet would run the field as a formula: its first character that is
// not an apostrophe is =, +, - or @, and it is not a number ("-1.5", "+2", "1e-3").
bool formula_like(std::string_view field);

// A field as CSV writes it: quoted when it holds the delimiter, a quote, a line
// break or blanks at its ends, or starts with '#'; formula-like, quoted after an
// apostrophe.
std::string csv_field_text(const std::string& field, char delimiter);

// A row as CSV writes it, without its line break: the fields joined by `delimiter`;
// it reads back to the same fields, also a row of empty fields only.
std::string csv_row_text(const std::vector<std::string>& fields, char delimiter);

// The delimiter of a header line: the most frequent of ',', ';' and '\t' outside
// quotes, or 0 when there is none of them.
char detect_delimiter(std::string_view header);

// "comma", "semicolon", "tab".
std::string delimiter_name(char delimiter);

}  // namespace velmo
