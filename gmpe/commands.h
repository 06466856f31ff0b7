// Entry point of velmo gmpe for velmo's table of commands.
#pragma once

#include <string>
#include <vector>

namespace velmo {

// velmo gmpe --model NAME --mw M --rjb|--rrup R --vs30 V [OPTIONS] | --input CASES.csv
int gmpe_main(const std::vector<std::string>& args);

}  // namespace velmo
