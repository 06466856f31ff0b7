// Entry points of velmo amplification and velmo sites (app/velmo.cpp's table). Each
// takes the arguments after the command name and returns the exit status: 0 done, 1
// bad input or usage (one line on the error stream, nothing written).
#pragma once

#include <string>
#include <vector>

namespace velmo {

int amplification_main(const std::vector<std::string>& args);
int sites_main(const std::vector<std::string>& args);

}  // namespace velmo
