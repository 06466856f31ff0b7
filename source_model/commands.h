// Entry point of velmo source-model for app/velmo.cpp's table.
#pragma once

#include <string>
#include <vector>

namespace velmo {

int source_model_main(const std::vector<std::string>& args);  // velmo source-model

}  // namespace velmo
