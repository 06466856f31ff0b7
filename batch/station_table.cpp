/*
 * Copies a station table line by line, rewriting relative file names for a new directory. The
 * first line that is neither blank nor a comment is the header, which fixes the delimiter and the
 * columns to look at. A row is rebuilt when one of its names changed; other lines keep their text,
 * though a last line without a line end gains one.
 */
#include "batch/station_table.h"

#include <charconv>
#include <fstream>
#include <vector>

#include "tool/csv_rows.h"
#include "tool/station_table.h"
#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

std::string moved_path(const std::string& name, const fs::path& from, const fs::path& to) {
  const fs::path p = name;
  // An empty cell must stay empty; joined to a directory it would turn into that directory's name.
  if (p.empty() || p.is_absolute()) return name;
  // From /a/base to /a/var, "rec/x.csv" becomes "../base/rec/x.csv". This works on the text alone
  // and follows no symbolic links. The result is empty when just one of the two directories is
  // absolute; the joined path then serves.
  fs::path moved = (from / p).lexically_normal().lexically_relative(to);
  if (moved.empty()) moved = (from / p).lexically_normal();
  return moved.generic_string();
}

namespace {

bool is_number(const std::string& text) {
  double v;
  // The whole field must be a number, so "1.5" is one and "1.5.csv" is a file name.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

std::string moved_station_table(const fs::path& table, const fs::path& from, const fs::path& to) {
  std::ifstream in(table, std::ios::binary);
  if (!in) throw ToolError(table.string() + ": cannot be read");
  std::string out, line;
  std::vector<std::string> header;
  char delimiter = ',';
  while (std::getline(in, line)) {
    std::string body = line;
    const bool cr = !body.empty() && body.back() == '\r';
    if (cr) body.pop_back();
    const std::size_t first = body.find_first_not_of(" \t");
    if (first == std::string::npos || body[first] == '#') {
      out += line + "\n";
      continue;
    }
    if (header.empty()) delimiter = detect_delimiter(body) ? detect_delimiter(body) : ',';
    std::vector<std::string> fields = csv_fields(body, delimiter);
    if (header.empty()) {
      for (const std::string& h : fields) header.push_back(station_column(h));
      out += line + "\n";
      continue;
    }
    bool changed = false;
    for (std::size_t i = 0; i < fields.size() && i < header.size(); ++i) {
      const std::string& h = header[i];
      if (h != "record" && h != "record_inventory" && h != "amplification") continue;
      if (h == "amplification" && is_number(fields[i])) continue;
      const std::string moved = moved_path(fields[i], from, to);
      changed |= moved != fields[i];
      fields[i] = moved;
    }
    if (!changed) {
      out += line + "\n";
      continue;
    }
    // Rebuilding may change a row's quoting, but its CRLF or LF ending is kept.
    out += csv_row_text(fields, delimiter) + (cr ? "\r\n" : "\n");
  }
  return out;
}

}  // namespace velmo
