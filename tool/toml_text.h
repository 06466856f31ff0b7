// A TOML basic string of any text: quoted, with '"' and '\' escaped and every
// control character (below 0x20, and 0x7F) as \uXXXX (upper-case hex).
#pragma once

#include <string>

namespace velmo {

std::string toml_string(const std::string& text);

}  // namespace velmo
