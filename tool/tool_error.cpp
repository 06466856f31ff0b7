#include "tool/tool_error.h"

#include <cstring>

namespace velmo {

ToolError system_failure(const std::string& path, const std::string& what, int error) {
  return ToolError(path + ": cannot " + what + " (" + std::strerror(error) + ")", kExitFailed);
}

}  // namespace velmo
