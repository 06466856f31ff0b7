/*
 * Tries to open the file for reading and turns a failure's error number into the system's message.
 */
#include "scenario/readable_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace velmo {

std::string unreadable_reason(const std::string& file) {
  std::error_code ec;
  // Tested first because fopen can open a directory for reading on Linux.
  if (std::filesystem::is_directory(file, ec)) return std::strerror(EISDIR);
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return std::strerror(errno);
  std::fclose(f);
  return "";
}

}  // namespace velmo
