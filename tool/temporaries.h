// What the process holds under temporary names: the temporary files and directories
// of its outputs and their lock files.
//
// Each is registered for its lifetime (a Temporary) so that
//   - a second SIGINT, SIGTERM or SIGHUP removes them before the process ends
//     (remove_temporaries_now, async-signal-safe: only system calls, on fixed slots;
//     a name that does not fit a slot is left, as after SIGKILL);
//   - a message names where an output goes, never a temporary directory that is gone
//     by the time it is read (final_names: the name of every temporary directory the
//     process registered, ".NAME.velmo-tmp-XXXXXX", replaced by its output's, NAME;
//     the temporary lies beside its output, so any spelling of the path comes right).
// Registration is thread-safe; the slots are few (64): a temporary that finds none is
// not removed by a second signal, and is otherwise as any other.
#pragma once

#include <string>

namespace velmo {

enum class TemporaryKind { File, Directory, Lock };

class Temporary {
 public:
  // `final_name`: the output it becomes ("" for a lock); a directory's pair is
  // kept for final_names after the Temporary is gone.
  Temporary(const std::string& path, const std::string& final_name, TemporaryKind kind);
  ~Temporary();
  // The temporary has become its output (renamed into place): a directory's name no
  // longer stands for the output's (after an exchange it names the earlier output).
  void placed();
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

 private:
  int slot_ = -1;
  std::string name_;  // a directory's own name, as final_names knows it
};

// `text` with every registered temporary directory's name replaced by its output's.
std::string final_names(std::string text);

// Removes every registered temporary (directories with all they hold) and lock file;
// async-signal-safe. For the second signal, just before the process ends.
void remove_temporaries_now();

}  // namespace velmo
