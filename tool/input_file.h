// An input file read whole, within a bound: the one way the commands read what a user
// names (a scenario, a station table, a record, an inventory, a run.json).
//
// The file is opened without blocking (O_NONBLOCK, so that a FIFO with no writer never
// holds the command in open()), then fstat: anything but a regular file (a FIFO, a
// device such as /dev/zero or /dev/urandom, a socket, a directory) is refused, as is a
// file larger than the bound the caller states, before a byte is read. The content is
// read a block (1 MiB) at a time with a stop point (stop_if_interrupted) after each, so
// that SIGINT/SIGTERM end a long read. A file that grows while it is read is cut at the
// bound and refused the same way.
//
// Every refusal is an InputFileError (a ToolError) "PATH: WHAT": status 1 for what the
// input is (not a regular file, too large), status 2 for what the system failed to do
// (cannot open, cannot read), with the system's words. An interruption is the plain
// ToolError of stop_if_interrupted, so that a caller that tells refusals as problems of
// its own catches InputFileError and lets the interruption pass.
#pragma once

#include <cstddef>
#include <string>

#include "tool/tool_error.h"

namespace velmo {

class InputFileError : public ToolError {
 public:
  // "PATH: cannot read (REASON)", or "PATH: REASON" where the file was read but is too
  // large (`too_large`).
  InputFileError(const std::string& path, const std::string& reason, int status,
                 bool too_large = false)
      : ToolError(path + ": " + what_of(reason, too_large), status),
        reason_(reason),
        unnamed_(what_of(reason, too_large)) {}
  // "not a regular file (a FIFO)", "No such file or directory", "larger than a record
  // file can be (at most 398 MiB)".
  const std::string& reason() const { return reason_; }
  // The message without the path: "cannot read (not a regular file (a FIFO))".
  const std::string& unnamed() const { return unnamed_; }

 private:
  static std::string what_of(const std::string& reason, bool too_large) {
    return too_large ? reason : "cannot read (" + reason + ")";
  }
  std::string reason_, unnamed_;
};

// 1 GiB: the bound of a text input whose size no format fixes (a scenario, a station
// table, a run.json).
inline constexpr std::size_t kLargestTextInput = std::size_t{1} << 30;

// "" when `path` is a regular file that can be opened for reading, without blocking;
// else why not, in a few words: "not a regular file (a FIFO)", "Is a directory",
// "No such file or directory".
std::string input_file_problem(const std::string& path);

// The whole content of `path`, at most `most_bytes` bytes; `what` names what the bound
// is for in the refusal ("a record", "a scenario file").
std::string read_input_file(const std::string& path, std::size_t most_bytes,
                            const std::string& what);

// The first `most_bytes` bytes of `path` (all of it when smaller): for a file of many
// records read only as far as the records wanted. Refuses as read_input_file, but a
// larger file is no refusal: `cut` tells that bytes were left unread.
std::string read_input_prefix(const std::string& path, std::size_t most_bytes, bool& cut);

}  // namespace velmo
