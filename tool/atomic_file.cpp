/*
 * Replaces a file by writing a temporary one in the same directory and renaming it over the
 * target, which keeps the rename within one directory. Content, mode and fsync are finished before
 * the rename, and the directory is synced after it so that the new name itself reaches the disk.
 * System errors are carried as errno values until a ToolError names the target or its directory.
 */
#include "tool/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "tool/hidden_name.h"
#include "tool/temporaries.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

mode_t current_umask() {
  // The umask can only be read by setting it; done once, before any thread writes.
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}

int write_all(int fd, std::string_view content) {
  std::size_t done = 0;
  // write may take only part of the bytes, so the loop goes on from `done`; a call cut short by
  // EINTR is simply repeated.
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

// With umask 022 a file gets 0644 and a directory 0755.
mode_t new_file_mode() { return 0666 & ~current_umask(); }
mode_t new_directory_mode() { return 0777 & ~current_umask(); }

bool sync_path(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a directory
  // close may overwrite errno, which callers read for their message.
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

std::string write_temporary_beside(const std::string& path, std::string_view content) {
  const std::filesystem::path target(path);
  const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  std::string temp =
      (std::filesystem::path(dir) / hidden_name(target.filename().string(), ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw system_failure(path, "write", errno);
  int error = write_all(fd, content);
  // mkstemp creates the file with mode 0600. Each step runs only while `error` is 0, so the first
  // failure is the one reported; close runs regardless.
  if (!error && ::fchmod(fd, new_file_mode()) != 0) error = errno;
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (error) {
    ::unlink(temp.c_str());
    throw system_failure(path, "write", error);
  }
  return temp;
}

void write_file_atomically(const std::string& path, std::string_view content) {
  const std::filesystem::path target(path);
  const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  const std::string temp = write_temporary_beside(path, content);
  const Temporary registered(temp, path, TemporaryKind::File);
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw system_failure(path, "write", error);
  }
  if (!sync_path(dir)) throw system_failure(dir, "sync the directory", errno);
}

}  // namespace velmo
