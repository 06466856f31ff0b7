// The tools' named constants, each given once. Units as named.
#pragma once

#include <cstdint>

#include "core/grid.h"

namespace velmo {

inline constexpr double kStandardGravityCm = 980.665;  // cm/s² in 1 g
inline constexpr double kStandardGravityM = 9.80665;   // m/s² in 1 g
inline constexpr double kDefaultDamping = 0.05;        // fraction of critical (5 %)
// The integers an I8 field of the fixed-column files holds.
inline constexpr std::int32_t kI8Lowest = -9999999;
inline constexpr std::int32_t kI8Highest = 99999999;
// The sites of one run (the site table's limit).
inline constexpr int kSiteLimit = kMaxSite;

}  // namespace velmo
