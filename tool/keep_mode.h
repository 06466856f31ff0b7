// What a run keeps: "records" (records.dat, legacy/, report, exports: the default) or
// "measures" (run.json and measures.csv only), as [output] keep, velmo run --keep and
// velmo batch run --keep name it.
#pragma once

#include <string>
#include <vector>

namespace velmo {

extern const std::vector<std::string> kKeepModes;  // "records", "measures"

// `value` when it is one of kKeepModes; ToolError (status 1) "--keep: expected records
// or measures, got "x"" otherwise.
std::string keep_mode(const std::string& option, const std::string& value);

}  // namespace velmo
