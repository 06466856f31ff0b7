// The value that follows an option in a command's arguments.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velmo {

// args[i] is an option that takes a value: returns args[i + 1] and moves i on to it.
// Throws ToolError "OPTION: a value was expected" when the option comes last.
const std::string& option_value(const std::vector<std::string>& args, std::size_t& i);

}  // namespace velmo
