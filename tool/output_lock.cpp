#include "tool/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tool/hidden_name.h"
#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

fs::path lock_file_of(const fs::path& output) {
  fs::path parent = output.parent_path();
  if (parent.empty()) parent = ".";
  return parent / hidden_name(output.filename().string(), ".velmo-lock");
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

// Whether `fd` is still the entry `name` of `dir` (an earlier holder may have removed it).
bool still_named(int fd, int dir, const std::string& name) {
  struct stat a {}, b {};
  return ::fstat(fd, &a) == 0 && ::fstatat(dir, name.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 &&
         a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// The lock file opened in its directory's descriptor, never through a link; anything
// but a regular file of this user's with no other name is refused before it is
// touched (in a folder others may write, such as /tmp, it may have been planted).
int open_lock_file(int dir, const fs::path& file) {
  const std::string name = file.filename().string();
  const int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == ELOOP) throw ToolError(file.string() + ": is a symbolic link, not velmo's lock "
                                        "file; nothing written");
    throw system_failure(file.string(), "create the lock file", errno);
  }
  struct stat st {};
  const char* why = nullptr;
  if (::fstat(fd, &st) != 0) {
    why = "cannot be examined";
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    why = "belongs to another user";
  } else if (st.st_nlink != 1) {
    why = "has another name (a hard link)";
  }
  if (why) {
    ::close(fd);
    throw ToolError(file.string() + ": " + why + ", not velmo's lock file; nothing written");
  }
  return fd;
}

}  // namespace

OutputLock::OutputLock(const fs::path& output) : file_(lock_file_of(output)) {
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);  // the output's own parent, as mkdir -p
  if (ec) throw system_failure(file_.parent_path().string(), "create the directory", ec.value());
  dir_ = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) throw system_failure(file_.parent_path().string(), "open the directory", errno);
  const std::string name = file_.filename().string();
  for (;;) {
    try {
      fd_ = open_lock_file(dir_, file_);
    } catch (...) {
      ::close(dir_);
      throw;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      const std::string holder = error == EWOULDBLOCK ? holder_of(fd_) : "";
      ::close(fd_);
      ::close(dir_);
      fd_ = dir_ = -1;
      if (error != EWOULDBLOCK) throw system_failure(file_.string(), "lock", error);
      throw ToolError(output.string() + ": being written by another velmo" + holder +
                      "; nothing written");
    }
    if (still_named(fd_, dir_, name)) break;
    ::close(fd_);  // removed by the holder before us; take the new one
  }
  registered_.emplace(file_.string(), "", TemporaryKind::Lock);
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
    // The pid is only a courtesy to the next writer; the lock holds without it.
  }
}

OutputLock::~OutputLock() {
  if (fd_ < 0) return;
  registered_.reset();
  if (still_named(fd_, dir_, file_.filename().string()))
    ::unlinkat(dir_, file_.filename().c_str(), 0);
  ::close(fd_);
  ::close(dir_);
}

}  // namespace velmo
