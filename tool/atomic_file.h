// Files written whole or not at all.
//
// The content goes to a temporary file in the target's directory (mkstemp,
// ".NAME.XXXXXX", never an existing file or a link; within NAME_MAX for a long NAME,
// hidden_name.h), is written and synced, gets the mode a new file would get
// (0666 & ~umask), and is renamed into place; the directory is synced after the
// rename. After a crash the target is the old file or the new one, never a
// mixture. Every failure throws ToolError (status 2) "PATH: cannot write
// (reason)", with the temporary file removed and the target as it was.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace velmo {

void write_file_atomically(const std::string& path, std::string_view content);

// The first half of it: the content written and synced under a temporary name beside
// `path` (".NAME.XXXXXX", mode 0666 & ~umask), whose name is returned; the caller
// renames it into place or removes it. Throws as write_file_atomically.
std::string write_temporary_beside(const std::string& path, std::string_view content);

// The mode of a new file (0666 & ~umask) and of a new directory (0777 & ~umask).
mode_t new_file_mode();
mode_t new_directory_mode();

// fsync of a file or directory by name; false (errno set) when it fails.
bool sync_path(const std::string& path);

}  // namespace velmo
