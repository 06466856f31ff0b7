// The hidden names an output's helpers take beside it: its lock, its temporary file
// or directory.
//
// ".NAME" + suffix, within the file system's limit on one name (NAME_MAX, 255 bytes)
// whatever NAME's length: where it would pass the limit, NAME is cut at a character
// boundary (UTF-8) and followed by "~" and the 16 hex digits of its own FNV-1a hash,
// so that two long names never share a hidden name. `reserve` bytes are kept free for
// what mkstemp or mkdtemp put in place of a suffix's "XXXXXX" (none: they replace it).
#pragma once

#include <string>
#include <string_view>

namespace velmo {

std::string hidden_name(const std::string& name, std::string_view suffix);

}  // namespace velmo
