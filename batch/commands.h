// Entry points of the batch commands for velmo's table of commands.
#pragma once

#include <string>
#include <vector>

namespace velmo {

// velmo vary SCENARIO.toml -o DIR [OPTIONS]
int vary_main(const std::vector<std::string>& args);
// velmo batch run … | velmo batch summarize … | velmo batch task … (one run of a batch)
int batch_main(const std::vector<std::string>& args);

}  // namespace velmo
