// One writer per output: an advisory lock (flock) on a lock file beside it,
// ".NAME.velmo-lock", holding the writer's pid.
//
// Taken before the output is checked; a second writer refuses at once with
// ToolError (status 1) "OUTPUT: being written by another velmo (pid N); nothing
// written". The lock goes with the process (a killed writer never blocks the
// next); the lock file is removed when the lock is released. The output's parent
// directories are made when missing.
#pragma once

#include <filesystem>
#include <string>

namespace velmo {

class OutputLock {
 public:
  explicit OutputLock(const std::filesystem::path& output);
  ~OutputLock();
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  int fd_ = -1;
};

// ".NAME.velmo-lock" in the output's directory.
std::filesystem::path lock_file_of(const std::filesystem::path& output);

}  // namespace velmo
