/*
 * Maps 64-bit generator outputs onto a range without bias by redrawing those past the last whole
 * multiple of its size.
 */
#include "batch/uniform_draw.h"

#include <limits>

namespace velmo {

std::int64_t UniformDraw::integer(std::int64_t lo, std::int64_t hi) {
  const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  // For the full 64-bit range, span + 1 would wrap to 0.
  if (span == std::numeric_limits<std::uint64_t>::max())
    return static_cast<std::int64_t>(engine_());
  const std::uint64_t n = span + 1;
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t limit = max - (max % n + 1) % n;  // n divides limit + 1
  std::uint64_t x = engine_();
  while (x > limit) x = engine_();
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + x % n);
}

}  // namespace velmo
