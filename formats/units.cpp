/*
 * Turns a unit name into the multiplier that brings values to cm/s²: one lookup takes exact names,
 * the other ignores blanks and case and divides by a sensitivity.
 */
#include "formats/units.h"

#include <cctype>
#include <cmath>
#include <string>

#include "tool/constants.h"

namespace velmo {

namespace {


}  // namespace

std::optional<double> unit_factor(std::string_view unit) {
  if (unit == "g") return kStandardGravityCm;
  if (unit == "m/s2") return 100.0;
  if (unit == "cm/s2" || unit == "gal") return 1.0;
  return std::nullopt;
}

std::optional<double> counts_factor(double sensitivity, std::string_view input_unit) {
  // The negated comparison also refuses NaN; infinity would pass it and give a factor of 0.
  if (!(sensitivity > 0.0) || !std::isfinite(sensitivity)) return std::nullopt;
  std::string u;
  for (char c : input_unit)
    if (c != ' ') u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  double per_unit = 0.0;  // cm/s² in one input unit
  if (u == "M/S**2" || u == "M/S^2" || u == "M/S2" || u == "M/SEC**2")
    per_unit = 100.0;
  else if (u == "CM/S**2" || u == "CM/S^2" || u == "CM/S2" || u == "GAL" || u == "CM/SEC**2")
    per_unit = 1.0;
  else if (u == "G")
    per_unit = kStandardGravityCm;
  else
    return std::nullopt;
  // 1000 counts per M/S**2 gives 100 / 1000 = 0.1 cm/s² a count.
  return per_unit / sensitivity;
}

}  // namespace velmo
