// The synthesis's arithmetic as [output] arithmetic, velmo run --arithmetic, velmo vary
// --arithmetic and velmo batch run --arithmetic name it: "exact" (the default, the same
// bits on every machine) or "fast" (run/arithmetic.h). run.json's "arithmetic" says which
// ran.
#pragma once

#include <string>
#include <vector>

namespace velmo {

extern const std::vector<std::string> kArithmeticModes;  // "exact", "fast"

// `value` when it is one of kArithmeticModes; ToolError (status 1) "--arithmetic: expected
// exact or fast, got "x"" otherwise.
std::string arithmetic_mode(const std::string& option, const std::string& value);

}  // namespace velmo
