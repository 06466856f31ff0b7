// Entry points of velmo's format commands (app/velmo.cpp's table). Each takes the
// arguments after the command name and returns the exit status: 0 done, 1 bad
// input or usage (one line on the error stream), nothing of the user's changed.
#pragma once

#include <string>
#include <vector>

namespace velmo {

int import_records_main(const std::vector<std::string>& args);
int import_amplification_main(const std::vector<std::string>& args);
int export_records_main(const std::vector<std::string>& args);

}  // namespace velmo
