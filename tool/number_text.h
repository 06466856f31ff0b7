// The shortest text of a double that reads back to the same double ("0.1", "1e+30",
// "12"), as std::to_chars writes it; "nan", "inf" and "-inf" for the others.
#pragma once

#include <string>

namespace velmo {

std::string shortest_text(double value);

}  // namespace velmo
