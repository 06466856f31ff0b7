// SHA-256 of a file, as 64 lower-case hexadecimal digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// nullopt when the file cannot be read or is not a regular file (a device, a FIFO).
std::optional<std::string> file_sha256(const std::string& path);
// The same of a text.
std::string text_sha256(std::string_view text);

}  // namespace velmo
