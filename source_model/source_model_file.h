// What velmo source-model writes: the scenario file of a source model, its derived
// values as source-model.csv and as the printed table.
//
// Conventions. The scenario's units are velmo run's (km, deg, s, dyne·cm for `moment`:
// 1 N·m = 1e7 dyne·cm); the table's are those of source_relations.h (N·m, km², MPa).
// Lengths and coordinates are written as whole thousandths, the other values as the
// shortest text that reads back to the same double.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "source_model/source_model.h"

namespace velmo {

// The sites of the scenario: its station table (relative to the scenario's folder), or
// the [[site]] tables of a scenario given to --sites (one- or two-component sites,
// copied as written with their file names moved to the new scenario's folder),
// and the [output] formats, report and gmpe copied from a scenario given to --sites. The
// file names in a station table are relative to the scenario that uses it (for a
// table given alone: to the table's own folder); a scenario written elsewhere gets a
// copy of the table beside it, "STEM-sites.csv", with those names moved
// (batch/station_table.h).
struct SitesPart {
  std::string station_table;
  std::string table_text;  // the moved copy to write as station_table; "" for none
  bool copy_output = false;
  std::vector<std::string> formats;
  bool report = true;
  std::vector<std::string> gmpe;  // the report's ground-motion models
  std::string site_tables;        // a scenario's [[site]] tables, their file names moved
};

// From --sites FILE for a scenario to be written at `scenario`; throws UsageError.
SitesPart sites_part(const std::string& sites, const std::string& where,
                     const std::string& scenario);

std::string scenario_text(const SourceModel& model, const SitesPart& sites);

// The derived values' file of a scenario: STEM.source-model.csv beside it.
std::string derived_csv_path(const std::string& scenario);

// One derived value: what, its symbol, value, unit and the relation it came from.
struct DerivedValue {
  std::string quantity, symbol;
  double value = 0;
  std::string unit, relation;
};
std::vector<DerivedValue> derived_values(const SourceModel& model);

// "quantity,symbol,value,unit,relation" and one row per value (values exact).
std::string derived_csv(const std::vector<DerivedValue>& values);

// The derived values, then the areas, as aligned text for a terminal.
std::string derived_table(const SourceModel& model, const std::vector<DerivedValue>& values);

}  // namespace velmo
