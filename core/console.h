// Console output of the run: prompts, progress lines and stop messages.
//
// Console lines end with LF. Output goes to std::cout unless a ConsoleRedirect sends it
// elsewhere for its lifetime; nothing else in the program writes to standard output.
// Every line is flushed and checked like a line of a file: a line that cannot be
// written (a full device, a closed pipe) ends the run with fatal_error
// "cannot write standard output: <the system's error text>". The console lines
// come between records, so the output file then ends at its last complete record.
#pragma once

#include <iosfwd>
#include <string_view>

namespace velmo {

std::ostream& console();

// Sends the console lines to `out` while it exists, then back where they went before
// (redirections nest). Made and ended on the thread that writes the console lines.
class ConsoleRedirect {
 public:
  explicit ConsoleRedirect(std::ostream& out);
  ~ConsoleRedirect();
  ConsoleRedirect(const ConsoleRedirect&) = delete;
  ConsoleRedirect& operator=(const ConsoleRedirect&) = delete;

 private:
  std::ostream* previous_;
};

// One console line: a single blank, the text unchanged, then the line end.
void write_message(std::string_view text);

// A console line written as it is (the progress line has no leading blank).
void write_console_line(std::string_view line);

}  // namespace velmo
