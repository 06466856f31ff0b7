// The scenario's keys and values, and the checks a value gets wherever it is given
// (the scenario file or its station table): the lists of known formats and units,
// the range checks of numbers, the record source's own checks.
#pragma once

#include <string>
#include <vector>

#include "scenario/scenario.h"

namespace velmo {

extern const std::vector<std::string> kOutputFormats;  // [output] formats
extern const std::vector<std::string> kRecordFormats;  // a record's format
extern const std::vector<std::string> kRecordUnits;    // a record's units

namespace scenario_detail {

std::string number_text(double v);  // the shortest text of v
// The range check of a key, as a message, or "" when the value passes.
std::string range_problem(double v, Check check);
std::vector<std::string> names_of(const std::vector<RealKey>& keys);

// The checks of a record source, the same from TOML and from a station table:
// "" when the value passes, else what is wrong.
std::string record_title_problem(const std::string& title);
// `value` one of `known` ("format", "units" for `what`), or "unknown format \"x\";
// did you mean \"y\"?".
std::string known_value_problem(const std::string& what, const std::string& value,
                                const std::vector<std::string>& known);

}  // namespace scenario_detail
}  // namespace velmo
