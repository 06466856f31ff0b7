// The sites of a scenario's station table: each row read as a [[site]] is.
#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "scenario/fixed_columns.h"
#include "scenario/scenario_reader.h"
#include "tool/constants.h"
#include "tool/input_file.h"
#include "tool/interruption.h"
#include "tool/station_table.h"
#include "tool/tool_error.h"

namespace velmo::scenario_detail {

namespace {

// The whole cell has to be the number: "12km", "+5" and " 5" are refused. "nan" and "inf" do
// parse, so the caller's range check must catch them. Since v may be written even when this
// returns false, it is not to be used then.
bool csv_number(const std::string& text, double& v) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}

// A decimal point ends the parse, so "1.0" is no integer; a number beyond 64 bits fails as well.
bool csv_integer(const std::string& text, std::int64_t& v) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

// Trouble with the file as a whole is reported under "sites" at the scenario's line, trouble
// inside it at the table's own line. A table that cannot be read or has no header adds no site.
void Reader::read_sites_file(const std::string& given, int toml_line) {
  const std::string csv = path_of(given);
  s_.sites_file = csv;
  static const StationColumns kColumns{
      {"name", "longitude", "latitude", "level_factor", "onset", "time_scale", "damping",
       "record", "record_format", "record_index", "record_units", "record_channel",
       "record_start", "record_dt", "record_inventory", "amplification", "amplification_index",
       "record_title", "record_ihd2", "record_ihd4", "vs30", "station", "channel", "phase_from",
       "phase_from_max_km", "phase_from_among", "amplification_profile", "amplification_vs30",
       "amplification_method"},
      {"name", "longitude", "latitude"},
      {}};
  std::string text;
  if (const std::string why = input_file_problem(csv); !why.empty()) {
    problem(toml_line, "sites", "cannot read " + quoted_value(csv) + " (" + why + ")");
    return;
  }
  StationTable table;
  try {
    text = read_input_file(csv, kLargestTextInput, "a station table");
    table = read_station_table(csv, text, kColumns);
  } catch (const InputFileError& e) {
    problem(toml_line, "sites", e.what());
    return;
  } catch (const ToolError& e) {
    if (e.status() >= kExitSignalBase) throw;  // an interruption stays one
    problem(toml_line, "sites", e.what());
    return;
  }
  for (const std::string& w : table.warnings) s_.warnings.push_back(w);
  // These problems do not end the reading: the rows that were parsed are still checked below, so
  // one run can tell of more than the first mistake.
  for (const StationProblem& p : table.problems)
    problem(csv, p.origin.line, p.column.empty() ? "row" : p.column, p.what);
  if (!table.has_header) {
    problem(csv, 1, "sites",
            table.rows.empty() ? "the station table is empty (no header row)"
                               : "the station table has no header row naming its columns");
    return;
  }
  // A record (or phase_from) and an amplification of some kind are needed by every row.
  auto has = [&](const char* col) {
    return std::find(table.columns.begin(), table.columns.end(), col) != table.columns.end();
  };
  if (!has("record") && !has("phase_from"))
    problem(csv, 1, "record", "missing: a column record (or phase_from) is needed");
  if (!has("amplification") && !has("amplification_vs30") && !has("amplification_profile"))
    problem(csv, 1, "amplification",
            "missing: a column amplification (or amplification_vs30, amplification_profile) is "
            "needed");
  // The rows are read even after a missing column was reported above.
  for (const StationRow& row : table.rows) {
    stop_if_interrupted();
    read_site_row(table, row);
  }
}

// One row of the station table: a site of one component, checked as a [[site]] is.
void Reader::read_site_row(const StationTable& table, const StationRow& row) {
  const std::string& csv = table.file;
  const int number = row.origin.line;
  // A copy, because record_index may be erased from it below.
  std::map<std::string, std::string> cell = row.cells;
  SiteValues site;
  // place_sites_from_records splits this at the last colon and converts what follows to a line
  // number, so it has to end in ":" and the number.
  site.origin = csv + ":" + std::to_string(number);
  // Problems of a row name the column; the row is the line.
  // A column the header lacks is reported once, on the header.
  auto in_header = [&](const char* col) {
    return std::find(table.columns.begin(), table.columns.end(), col) != table.columns.end();
  };
  // Gives the cell's text, or nullptr when the row has none; that is a problem of the row only if
  // the header has the column.
  auto need = [&](const char* col) -> const std::string* {
    auto it = cell.find(col);
    if (it == cell.end()) {
      if (in_header(col)) problem(csv, number, col, "missing");
      return nullptr;
    }
    return &it->second;
  };
  // True only when the cell was there and passed. `out` is written last, so an absent or refused
  // cell leaves the value it had.
  auto number_cell = [&](const char* col, double& out, Check check, bool required,
                         double lowest = -HUGE_VAL, double highest = HUGE_VAL,
                         const char* unit = "") -> bool {
    auto it = cell.find(col);
    if (it == cell.end()) {
      if (required && in_header(col)) problem(csv, number, col, "missing");
      return false;
    }
    double v = 0.0;
    if (!csv_number(it->second, v)) {
      problem(csv, number, col, "expected a number, got " + quoted_value(it->second));
      return false;
    }
    if (std::string r = range_problem(v, check, lowest, highest, unit); !r.empty()) {
      problem(csv, number, col, r);
      return false;
    }
    out = v;
    return true;
  };
  if (const std::string* v = need("name")) site.name = *v;
  if (cell.count("station")) site.station = cell.at("station");
  if (cell.count("channel")) site.channel = cell.at("channel");
  // Both left empty: the observed record's place (scenario/site_places.h).
  site.place_from_record = in_header("longitude") && in_header("latitude") &&
                           !cell.count("longitude") && !cell.count("latitude");
  // With just one of the two blank the row comes here, and the blank one is reported as missing.
  if (!site.place_from_record) {
    number_cell("longitude", site.longitude, Check::Finite, true, -kLargestLongitude,
                kLargestLongitude, "deg");
    number_cell("latitude", site.latitude, Check::Finite, true, -kLargestLatitude,
                kLargestLatitude, "deg");
  }
  number_cell("level_factor", site.level_factor, Check::Finite, false, -kLargestLevelFactor,
              kLargestLevelFactor);
  // Only finiteness is tested by number_cell; vs30_problem then refuses zero and below in its own
  // words.
  if (double vs30 = 0.0; number_cell("vs30", vs30, Check::Finite, false)) {
    if (const std::string why = vs30_problem(vs30); !why.empty()) {
      problem(csv, number, "vs30", why);
    } else {
      site.vs30 = vs30;
    }
  }
  // One of the three makes the site nonlinear and the others required: a row with onset alone is
  // told that time_scale and damping are missing, where the header has them.
  if (cell.count("onset") || cell.count("time_scale") || cell.count("damping")) {
    site.nonlinear = true;
    number_cell("onset", site.onset, Check::Finite, true);
    number_cell("time_scale", site.time_scale, Check::Finite, true);
    number_cell("damping", site.damping, Check::Finite, true);
  }
  ComponentValues c;
  // Record and amplification both come from this row, so both carry its line.
  c.record_line = c.amplification_line = number;
  // This has to come before the record columns, as site.phase_from decides whether they may be
  // used at all.
  read_row_phase_from(row, csv, site);
  if (site.phase_from) {
    for (const char* col : {"record", "record_format", "record_index", "record_units",
                            "record_channel", "record_start", "record_dt", "record_inventory",
                            "record_title", "record_ihd2", "record_ihd4"})
      if (cell.count(col)) problem(csv, number, col, "not used with phase_from");
    // Otherwise the index would be read below and, with no format given, would mark the absent
    // record as legacy.
    cell.erase("record_index");
  } else if (!in_header("record")) {
    // The header offers phase_from alone, so a row that leaves it blank has no source. If it
    // offers neither column, read_sites_file has already said so.
    if (in_header("phase_from")) problem(csv, number, "phase_from", "missing (no record either)");
  } else if (const std::string* v = need("record")) {
    c.record.file = path_of(*v);
  }
  // The record's values are checked as a record table's of the scenario are.
  const std::pair<const char*, std::string RecordSource::*> named[] = {
      {"record_format", &RecordSource::format}, {"record_units", &RecordSource::units}};
  // An unknown name is stored all the same, next to its problem; a blank cell leaves the field as
  // it was.
  for (const auto& [col, field] : named) {
    const auto it = cell.find(col);
    if (it == cell.end()) continue;
    const bool format = std::string(col) == "record_format";
    const std::string why = known_value_problem(format ? "format" : "units", it->second,
                                                format ? kRecordFormats : kRecordUnits);
    if (!why.empty()) problem(csv, number, col, why);
    c.record.*field = it->second;
  }
  if (auto it = cell.find("record_channel"); it != cell.end()) c.record.channel = it->second;
  if (auto it = cell.find("record_title"); it != cell.end()) {
    // The limit is 80 bytes, not characters.
    if (const std::string why = record_title_problem(it->second); !why.empty())
      problem(csv, number, "record_title", why);
    c.record.title = it->second;
  }
  // The two names differ only at col[10], the digit that picks the field further down.
  for (const char* col : {"record_ihd2", "record_ihd4"}) {
    auto it = cell.find(col);
    if (it == cell.end()) continue;
    std::int64_t v = 0;
    if (!csv_integer(it->second, v) || v < kI8Lowest || v > kI8Highest) {
      problem(csv, number, col,
              "expected an integer of at most 8 digits, got " + quoted_value(it->second));
    }
    (col[10] == '2' ? c.record.ihd2 : c.record.ihd4) = static_cast<std::int32_t>(v);
  }
  if (auto it = cell.find("record_inventory"); it != cell.end()) {
    c.record.inventory = path_of(it->second);
  }
  // A start of 0 is allowed, while record_dt has to be above 0.
  number_cell("record_start", c.record.start, Check::NonNegative, false);
  if (double dt = 0.0; number_cell("record_dt", dt, Check::Positive, false)) c.record.dt = dt;
  if (auto it = cell.find("record_index"); it != cell.end()) {
    std::int64_t i = 0;
    if (!csv_integer(it->second, i) || i < 1 || i > INT32_MAX) {
      problem(csv, number, "record_index",
              "expected a record number from 1, got " + quoted_value(it->second));
    } else {
      c.record.index = static_cast<int>(i);  // a refused number is not kept (it stays 1)
    }
  }
  // Legacy when the format is "velmo", or when none is named but a record_index is given. A format
  // of "auto" with an index is not legacy.
  c.record.legacy =
      c.record.format == "velmo" || (c.record.format.empty() && cell.count("record_index"));
  // This call goes first: when it takes the row's amplification, the plain amplification column is
  // not looked at here.
  if (read_row_profile_amplification(row, csv, c.amplification)) {
    // amplification_profile or amplification_vs30
  } else if (!in_header("amplification")) {
    // Without an amplification column the row needed one of the other two; the blame goes to
    // amplification_vs30 if the header has it, else to amplification_profile.
    problem(csv, number, in_header("amplification_vs30") ? "amplification_vs30" : "amplification_profile",
            "missing");
  } else if (const std::string* v = need("amplification")) {
    double value = 0.0;
    // The cell's meaning depends on its neighbour and its form. With an amplification_index it is
    // a file, whatever it looks like; without one, "1.5" is a constant factor and "soil.csv" a
    // table file. A file named just "2" would therefore be taken as the factor 2.
    if (cell.count("amplification_index")) {
      c.amplification.kind = AmplificationSource::Legacy;
      c.amplification.file = path_of(*v);
      std::int64_t i = 0;
      const std::string& t = cell["amplification_index"];
      // Records count from 1. A refused index is not stored.
      if (!csv_integer(t, i) || i < 1 || i > INT32_MAX) {
        problem(csv, number, "amplification_index",
                "expected a record number from 1, got " + quoted_value(t));
      } else {
        c.amplification.index = static_cast<int>(i);
      }
    } else if (csv_number(*v, value)) {
      c.amplification.kind = AmplificationSource::Constant;
      c.amplification.constant = value;
      // Zero passes, and so does the upper bound. Only a value within the range goes on to the
      // test of its 15 columns, so a constant gets one problem at most.
      if (std::string r =
              range_problem(value, Check::NonNegative, 0.0, kLargestAmplification);
          !r.empty()) {
        problem(csv, number, "amplification", r);
      } else if (!fixed_real(value, 15, 8)) {
        problem(csv, number, "amplification",
                number_text(value) + " does not fit the 15 columns of a spectrum record exactly");
      }
    } else {
      c.amplification.kind = AmplificationSource::Table;
      c.amplification.file = path_of(*v);
    }
  }
  // The site joins the scenario whatever cells were refused; the refusals stand only in the
  // collected problems.
  site.components.push_back(c);
  s_.sites.push_back(site);
}

}  // namespace velmo::scenario_detail
