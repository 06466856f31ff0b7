// The scenario's keys and values, and the checks a value gets wherever it is given
// (the scenario file or its station table): the lists of known formats and units,
// the range checks of numbers, the record source's own checks.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "scenario/scenario.h"

namespace velmo {

extern const std::vector<std::string> kOutputFormats;  // [output] formats
extern const std::vector<std::string> kRecordFormats;  // a record's format
// The keys that give an area's size, one of them per area: moment (dyne·cm, M0),
// moment_nm (N·m) or mw (the moment magnitude).
inline constexpr const char* kAreaSizeKeys[] = {"moment", "moment_nm", "mw"};
// M0 in dyne·cm of an area's size given by `key` (one of kAreaSizeKeys).
double area_moment_dyne_cm(const std::string& key, double value);
extern const std::vector<std::string> kRecordUnits;    // a record's units

// The ranges of the scenario's numbers (scenario.h): wide enough for any earthquake,
// narrow enough that the synthesis's records stay finite.
inline constexpr double kLowestDensity = 0.01, kHighestDensity = 100.0;   // g/cm³
inline constexpr double kLowestVelocity = 0.01, kHighestVelocity = 1e5;   // km/s (m/s warn)
inline constexpr double kLargestLongitude = 360.0, kLargestLatitude = 90.0;  // deg
inline constexpr double kLargestExtentKm = 1e4;  // a depth, length, width or offset, km
inline constexpr double kLargestAngle = 360.0;   // strike and dip, deg
inline constexpr double kLargestMomentDyneCm = 1e33;  // Mw 11.3, above any earthquake
inline constexpr double kLargestTimeS = 1e4;     // a rise or start time, s
inline constexpr double kLargestLevelFactor = 1e3;    // SFAC, either sign
inline constexpr double kLargestAmplification = 1e4;  // a constant amplification factor

namespace scenario_detail {

std::string number_text(double v);  // the shortest text of v
// The range check of a key, as a message, or "" when the value passes: the check, then
// lowest to highest (in `unit`, for the message).
std::string range_problem(double v, Check check, double lowest = -HUGE_VAL,
                          double highest = HUGE_VAL, const char* unit = "");
std::vector<std::string> names_of(const std::vector<RealKey>& keys);

// The checks of a record source, the same from TOML and from a station table:
// "" when the value passes, else what is wrong.
std::string record_title_problem(const std::string& title);
// `value` one of `known` ("format", "units" for `what`), or "unknown format \"x\";
// did you mean \"y\"?".
std::string known_value_problem(const std::string& what, const std::string& value,
                                const std::vector<std::string>& known);

// The model-comparison keys: `rake` (deg, −180 to 180), `vs30` (m/s, above 0) and the
// names of [output] gmpe; "" when the value passes, else what is wrong.
std::string rake_problem(double v);
std::string vs30_problem(double v);
std::string gmpe_model_problem(const std::string& name);

}  // namespace scenario_detail
}  // namespace velmo
