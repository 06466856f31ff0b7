// The one error of every command: a one-line message and the exit status the
// command ends with.
//
// Exit statuses of every command (the console program keeps its own):
//   0 success; 1 the input or the command line was refused (nothing written);
//   2 the system failed (cannot read, cannot write, no space, a broken pipe) or a
//   run finished but an output of it failed; 128 + N the command was interrupted by
//   signal N. The message names the file, the line or key and what was expected,
//   without the command's name (command_main.h puts that in front).
#pragma once

#include <stdexcept>
#include <string>

namespace velmo {

inline constexpr int kExitRefused = 1;
inline constexpr int kExitFailed = 2;
inline constexpr int kExitSignalBase = 128;

// A message's NUL bytes as \x00, so that what() (a C string) holds the whole message.
std::string nul_escaped(const std::string& message);

// The message is kept with its NUL bytes escaped (nul_escaped).
class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message, int status = kExitRefused)
      : std::runtime_error(nul_escaped(message)), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// "PATH: cannot WHAT (the system's text of `error`)", status 2.
ToolError system_failure(const std::string& path, const std::string& what, int error);

// A user's value as a message shows it, so the message stays one line: a line break
// as \n, a carriage return as \r, a tab as \t, another control character (below
// 0x20, and 0x7F) as \xNN (upper-case hex); every other byte as it is.
std::string one_line(const std::string& value);

// The same in double quotes: "VALUE".
std::string quoted_value(const std::string& value);

}  // namespace velmo
