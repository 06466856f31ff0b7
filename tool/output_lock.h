// One writer per output: an advisory lock (flock) on a lock file beside it,
// ".NAME.velmo-lock" (hidden_name.h: within NAME_MAX for a long NAME), holding the
// writer's pid.
//
// The lock file is opened in its directory's descriptor with O_NOFOLLOW; one that is
// a symbolic link, not a regular file, another user's or a file with a second name
// (a hard link) is refused (status 1) untouched: in a folder others may write it may
// have been planted to have velmo truncate a file of the user's.
//
// Taken before the output is checked; a second writer refuses at once with
// ToolError (status 1) "OUTPUT: being written by another velmo (pid N); nothing
// written". The lock goes with the process (a killed writer never blocks the
// next, which takes over the lock file a killed one leaves); the lock file is removed
// when the lock is released, and by a second signal (temporaries.h). The output's parent
// directories are made when missing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tool/temporaries.h"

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
  int fd_ = -1, dir_ = -1;
  std::optional<Temporary> registered_;
};

// ".NAME.velmo-lock" in the output's directory.
std::filesystem::path lock_file_of(const std::filesystem::path& output);

}  // namespace velmo
