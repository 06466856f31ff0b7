// Why a file cannot be read, in the system's words, for a refusal that names it.
#pragma once

#include <string>

namespace velmo {

// "No such file or directory", "Permission denied", "Is a directory"; "" where the file
// can be opened for reading.
std::string unreadable_reason(const std::string& file);

}  // namespace velmo
