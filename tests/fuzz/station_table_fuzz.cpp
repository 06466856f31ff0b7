// The one station table reader (read_station_table) with the columns of the tools
// that read one: velmo run's sites (record and amplification columns), the report's
// --stations (distance_km) and export-records' --stations (elevation).
//
// Checks, for each set of columns: the text gives a table or one ToolError line of
// status 1 naming the file; the delimiter is a comma, a semicolon or a tab; every
// row starts on a line of the text, after the row before it, and holds only
// non-empty cells of the header's or the positional columns; a header that lacks a
// required column has that problem once; every problem and warning names the file,
// and is one line where the text has no quoted field (only quotes bring a line
// break into a field). Without quotes in the text, the same text with CR LF line
// ends gives the same table.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tool/station_table.h"
#include "tool/tool_error.h"

namespace {

const std::string kFile = "sites.csv";

const std::vector<velmo::StationColumns>& column_sets() {
  static const std::vector<velmo::StationColumns> sets = {
      {{"name", "longitude", "latitude", "level_factor", "onset", "time_scale", "damping",
        "record", "record_format", "record_index", "record_units", "record_channel",
        "record_start", "record_inventory", "amplification", "amplification_index",
        "record_title", "record_ihd2", "record_ihd4"},
       {"name", "longitude", "latitude", "record", "amplification"},
       {}},
      {{"name", "longitude", "latitude", "distance_km"},
       {"name", "longitude", "latitude"},
       {"name", "longitude", "latitude", "distance_km"}},
      {{"name", "longitude", "latitude", "elevation"},
       {"name", "longitude", "latitude"},
       {"name", "longitude", "latitude"}},
  };
  return sets;
}

int line_count(const std::string& text) {
  int n = 1;
  for (const char c : text) n += c == '\n';
  return n;
}

void check_message(const std::string& text, bool quotes) {
  FUZZ_CHECK(text.starts_with(kFile + ":"));
  FUZZ_CHECK(quotes || text.find('\n') == std::string::npos);
}

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

void check_table(const velmo::StationTable& t, const velmo::StationColumns& c, int lines,
                 bool quotes) {
  FUZZ_CHECK(t.file == kFile);
  FUZZ_CHECK(t.delimiter == ',' || t.delimiter == ';' || t.delimiter == '\t');
  if (!t.has_header && !t.rows.empty()) FUZZ_CHECK(t.columns == c.positional);
  int previous = 0;
  for (const velmo::StationRow& row : t.rows) {
    FUZZ_CHECK(row.origin.file == kFile);
    FUZZ_CHECK(row.origin.line > previous && row.origin.line <= lines);
    previous = row.origin.line;
    for (const auto& [name, cell] : row.cells) {
      FUZZ_CHECK(!cell.empty());
      FUZZ_CHECK(has(t.columns, name) || has(c.positional, name));
    }
  }
  for (const std::string& need : c.required) {
    const auto missing = std::count_if(t.problems.begin(), t.problems.end(),
                                       [&](const velmo::StationProblem& p) {
                                         return p.column == need && p.what == "missing column";
                                       });
    FUZZ_CHECK(missing == (t.has_header && !has(t.columns, need) ? 1 : 0));
  }
  for (const velmo::StationProblem& p : t.problems) check_message(p.text(), quotes);
  for (const std::string& w : t.warnings) check_message(w, quotes);
}

bool same(const velmo::StationTable& a, const velmo::StationTable& b) {
  if (!(a.delimiter == b.delimiter && a.has_header == b.has_header && a.columns == b.columns &&
        a.rows.size() == b.rows.size() && a.problems.size() == b.problems.size()))
    return false;
  for (std::size_t i = 0; i < a.rows.size(); ++i)
    if (a.rows[i].origin.line != b.rows[i].origin.line || a.rows[i].cells != b.rows[i].cells)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = velmo::fuzz::input_text(data, size);
  const bool quotes = text.find('"') != std::string::npos;
  for (const velmo::StationColumns& c : column_sets()) {
    velmo::StationTable t;
    try {
      t = velmo::read_station_table(kFile, text, c);
    } catch (const velmo::ToolError& e) {
      FUZZ_CHECK(e.status() == velmo::kExitRefused);
      check_message(e.what(), quotes);
      continue;
    }
    check_table(t, c, line_count(text), quotes);
    if (quotes) continue;
    try {
      FUZZ_CHECK(same(velmo::read_station_table(kFile, velmo::fuzz::with_crlf(text), c), t));
    } catch (const velmo::ToolError&) {
      FUZZ_CHECK(!"the same table with CR LF line ends is read");
    }
  }
  return 0;
}
