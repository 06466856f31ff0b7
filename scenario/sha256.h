// SHA-256 of a file, as 64 lower-case hexadecimal digits.
#pragma once

#include <optional>
#include <string>

namespace velmo {

// nullopt when the file cannot be read.
std::optional<std::string> file_sha256(const std::string& path);

}  // namespace velmo
