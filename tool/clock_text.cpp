/*
 * Rounds to whole seconds before splitting into units, so 59.6 becomes 1:00 and 3599.5 becomes
 * 1:00:00 rather than 60:00.
 */
#include "tool/clock_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmo {

std::string clock_text(double seconds) {
  const long s = std::lround(std::max(0.0, seconds));
  char buf[32];
  if (s >= 3600) {
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  }
  return buf;
}

}  // namespace velmo
