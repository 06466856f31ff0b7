#include "tool/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

fs::path lock_file_of(const fs::path& output) {
  fs::path parent = output.parent_path();
  if (parent.empty()) parent = ".";
  return parent / ("." + output.filename().string() + ".velmo-lock");
}

namespace {

std::string holder_of(int fd) {
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  std::string pid = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos
             ? ""
             : " (pid " + pid + ")";
}

// Whether `fd` is still the file named `path` (an earlier holder may have removed it).
bool still_named(int fd, const fs::path& path) {
  struct stat a {}, b {};
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
         a.st_dev == b.st_dev;
}

}  // namespace

OutputLock::OutputLock(const fs::path& output) : file_(lock_file_of(output)) {
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);  // the output's own parent, as mkdir -p
  if (ec) throw system_failure(file_.parent_path().string(), "create the directory", ec.value());
  for (;;) {
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw system_failure(file_.string(), "create the lock file", errno);
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      const std::string holder = error == EWOULDBLOCK ? holder_of(fd_) : "";
      ::close(fd_);
      fd_ = -1;
      if (error != EWOULDBLOCK) throw system_failure(file_.string(), "lock", error);
      throw ToolError(output.string() + ": being written by another velmo" + holder +
                      "; nothing written");
    }
    if (still_named(fd_, file_)) break;
    ::close(fd_);  // removed by the holder before us; take the new one
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
    // The pid is only a courtesy to the next writer; the lock holds without it.
  }
}

OutputLock::~OutputLock() {
  if (fd_ < 0) return;
  ::unlink(file_.c_str());
  ::close(fd_);
}

}  // namespace velmo
