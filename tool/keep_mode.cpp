/*
 * Accepts an option's value only when it exactly matches a listed mode, case included.
 */
#include "tool/keep_mode.h"

#include <algorithm>

#include "tool/tool_error.h"

namespace velmo {

const std::vector<std::string> kKeepModes = {"records", "measures"};

std::string keep_mode(const std::string& option, const std::string& value) {
  // The message spells the modes out, so it must change with the list.
  if (std::find(kKeepModes.begin(), kKeepModes.end(), value) == kKeepModes.end())
    throw ToolError(option + ": expected records or measures, got " + quoted_value(value));
  return value;
}

}  // namespace velmo
