#include "batch/station_table.h"

#include <charconv>
#include <fstream>
#include <vector>

#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

std::string moved_path(const std::string& name, const fs::path& from, const fs::path& to) {
  const fs::path p = name;
  if (p.empty() || p.is_absolute()) return name;
  fs::path moved = (from / p).lexically_normal().lexically_relative(to);
  if (moved.empty()) moved = (from / p).lexically_normal();
  return moved.generic_string();
}

namespace {

// Fields split at commas, double quotes around a field ("" for a quote inside),
// blanks around fields dropped: the station table's own rules.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      out.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  for (std::string& f : out) {
    const auto a = f.find_first_not_of(" \t");
    f = a == std::string::npos ? "" : f.substr(a, f.find_last_not_of(" \t") - a + 1);
  }
  return out;
}

std::string field_text(const std::string& f) {
  if (f.find_first_of(",\"") == std::string::npos && f.find_first_of(" \t") != 0) return f;
  std::string out = "\"";
  for (char c : f) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

bool is_number(const std::string& text) {
  double v;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

std::string moved_station_table(const fs::path& table, const fs::path& from, const fs::path& to) {
  std::ifstream in(table, std::ios::binary);
  if (!in) throw ToolError(table.string() + ": cannot be read");
  std::string out, line;
  std::vector<std::string> header;
  while (std::getline(in, line)) {
    std::string body = line;
    const bool cr = !body.empty() && body.back() == '\r';
    if (cr) body.pop_back();
    const std::size_t first = body.find_first_not_of(" \t");
    if (first == std::string::npos || body[first] == '#') {
      out += line + "\n";
      continue;
    }
    std::vector<std::string> fields = fields_of(body);
    if (header.empty()) {
      header = fields;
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
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) row += (i ? "," : "") + field_text(fields[i]);
    out += row + (cr ? "\r\n" : "\n");
  }
  return out;
}

}  // namespace velmo
