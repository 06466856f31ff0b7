/*
 * Steps the caller's index onto the value, so the loop's own increment then passes it.
 */
#include "batch/option_value.h"

#include "tool/tool_error.h"

namespace velmo {

const std::string& option_value(const std::vector<std::string>& args, std::size_t& i) {
  if (i + 1 >= args.size()) throw ToolError(args[i] + ": a value was expected");
  return args[++i];
}

}  // namespace velmo
