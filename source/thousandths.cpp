/*
 * Converts between doubles and integer thousandths, and prints the integers by integer arithmetic
 * alone, so no rounding enters the text.
 */
#include "source/thousandths.h"

#include <cmath>
#include <cstdlib>

namespace velmo {

std::int64_t to_thousandths(double value) {
  return static_cast<std::int64_t>(std::llround(value * 1000.0));
}

double from_thousandths(std::int64_t k) {
  return static_cast<double>(k) / 1000.0;
}

std::string thousandths_text(std::int64_t k) {
  // Negating as unsigned also gives the right magnitude for the smallest int64, where signed
  // negation would overflow.
  const std::uint64_t a = k < 0 ? 0 - static_cast<std::uint64_t>(k) : static_cast<std::uint64_t>(k);
  std::string frac = std::to_string(a % 1000);
  frac.insert(0, 3 - frac.size(), '0');
  while (frac.size() > 1 && frac.back() == '0') frac.pop_back();
  return (k < 0 ? "-" : "") + std::to_string(a / 1000) + "." + frac;
}

bool fits_f8_3(std::int64_t k) {
  return k > -1000000 && k < 10000000;
}

}  // namespace velmo
