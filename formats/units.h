// Acceleration units and their factors to cm/s² (1 g = 980.665 cm/s²,
// 1 m/s² = 100 cm/s², 1 gal = 1 cm/s²).
#pragma once

#include <optional>
#include <string_view>

namespace velmo {

// The factor of a unit named as --units names it (g, m/s2, cm/s2, gal); nullopt
// for any other name (counts need a sensitivity: counts_factor).
std::optional<double> unit_factor(std::string_view unit);
// cm/s² per count for a sensitivity in counts per `input_unit` as StationXML
// writes it (M/S**2, CM/S**2, G and their usual spellings); nullopt otherwise.
std::optional<double> counts_factor(double sensitivity, std::string_view input_unit);

}  // namespace velmo
