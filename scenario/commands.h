// Entry points of the scenario commands for app/velmo.cpp's table.
#pragma once

#include <string>
#include <vector>

namespace velmo {

int run_main(const std::vector<std::string>& args);                   // velmo run
int scenario_from_legacy_main(const std::vector<std::string>& args);  // velmo scenario-from-legacy

}  // namespace velmo
