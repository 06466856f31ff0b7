// The one way a run ends early.
//
// A checked stop writes its console line (one blank, then the text) and ends the
// run with exit status 0; a fatal input error carries a one-line diagnostic that
// main() writes to the error stream before exiting with a non-zero status. Both
// are thrown as RunStop, so that tests and fuzz targets can call any routine and
// catch its stop instead of losing the process.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace velmo {

constexpr int kFatalStatus = 2;  // exit status of a fatal input error

struct RunStop : std::exception {
  int status = 0;       // 0 for a checked stop, kFatalStatus for a fatal error
  std::string message;  // console text of a checked stop, or the fatal diagnostic
  RunStop(int s, std::string m) : status(s), message(std::move(m)) {}
  const char* what() const noexcept override { return message.c_str(); }
};

// Writes `text` with write_message, then throws RunStop{0, text}.
[[noreturn]] void stop_run(std::string_view text);

// Throws RunStop{kFatalStatus, diagnostic}; main() prints the diagnostic.
[[noreturn]] void fatal_error(std::string diagnostic);

}  // namespace velmo
