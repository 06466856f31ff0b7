// The station table: one row a site, one reader for every tool (velmo run and
// vary through the scenario's `sites`, batch, export-records --stations and
// velmo-report --stations).
//
// The columns are named by a header row; names are case-insensitive, with the
// usual aliases: station, code → name (→ station, the station code's own column, for
// a tool that reads one); lon → longitude; lat → latitude; elev → elevation. The
// delimiter is found on the header (comma, semicolon or tab). A tool names the
// columns it knows; another column is kept and reported once as a warning, a column
// it needs and the header lacks is reported once. Without a header (the first row
// names no known column) the columns are the tool's positional ones, in order. A row
// holds as many fields as the header, or more where the positional columns name
// them. Units: degrees, metres (elevation).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tool/csv_rows.h"

namespace velmo {

struct StationColumns {
  std::vector<std::string> known;       // canonical names the tool reads
  std::vector<std::string> required;    // of those, the ones every row needs
  std::vector<std::string> positional;  // the columns of a table without header
};

struct StationRow {
  CsvOrigin origin;
  std::map<std::string, std::string> cells;  // canonical name → field; empty fields left out
  const std::string* get(const std::string& column) const {
    const auto it = cells.find(column);
    return it == cells.end() ? nullptr : &it->second;
  }
};

struct StationProblem {
  CsvOrigin origin;
  std::string column;  // "" for the row or the table
  std::string what;
  std::string text() const;  // "FILE:LINE: COLUMN: WHAT"
};

struct StationTable {
  std::string file;
  char delimiter = ',';
  bool has_header = false;
  std::vector<std::string> columns;  // canonical names in the file's order
  std::vector<StationRow> rows;
  std::vector<std::string> warnings;      // an unknown column, once each
  std::vector<StationProblem> problems;   // a missing column, once; a row of too many fields
};

// The canonical name of a column as given (case-insensitive, aliases).
std::string station_column(const std::string& given);

// Reads the table `text` of `file`. Throws ToolError for what leaves no table to
// read (an unclosed quote, no delimiter on a header of several columns).
StationTable read_station_table(const std::string& file, const std::string& text,
                                const StationColumns& columns);

// Reads the file; throws ToolError "FILE: cannot open: reason" (status 1) when it
// cannot be opened, status 2 when a read fails.
StationTable read_station_table_file(const std::string& file, const StationColumns& columns);

}  // namespace velmo
