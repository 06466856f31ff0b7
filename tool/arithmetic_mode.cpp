/*
 * Accepts an option's value only on an exact, case-sensitive match with the list; the error text
 * repeats the names by hand, so both change together.
 */
#include "tool/arithmetic_mode.h"

#include <algorithm>

#include "tool/tool_error.h"

namespace velmo {

const std::vector<std::string> kArithmeticModes = {"exact", "fast"};

std::string arithmetic_mode(const std::string& option, const std::string& value) {
  if (std::find(kArithmeticModes.begin(), kArithmeticModes.end(), value) ==
      kArithmeticModes.end())
    throw ToolError(option + ": expected exact or fast, got " + quoted_value(value));
  return value;
}

}  // namespace velmo
