// Files written whole or not at all: the content goes to a temporary file beside
// the target, which is renamed into place once written and flushed.
#pragma once

#include <string>
#include <string_view>

namespace velmo {

// Throws FormatError "PATH: cannot write (reason)"; the target is then unchanged.
void write_file_atomically(const std::string& path, std::string_view content);

}  // namespace velmo
