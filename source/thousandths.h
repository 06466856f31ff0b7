// Values on the 0.001 grid of an F8.3 field, held as integer thousandths.
//
// A value chosen by velmo vary is a whole number of thousandths, so that its
// decimal text has at most three decimals and reads back, in the scenario file
// and in the fixed-column files, to the same double: k / 1000.0, the double
// nearest to the decimal text.
#pragma once

#include <cstdint>
#include <string>

namespace velmo {

// The nearest whole number of thousandths (halves away from zero).
std::int64_t to_thousandths(double value);

double from_thousandths(std::int64_t k);

// Shortest text with a decimal point: 2800 → "2.8", 3000 → "3.0", -1500 → "-1.5".
std::string thousandths_text(std::int64_t k);

// True when the value, written with three decimals, takes at most 8 columns
// (-999.999 … 9999.999).
bool fits_f8_3(std::int64_t k);

}  // namespace velmo
