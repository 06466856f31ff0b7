// Console output of the run: prompts, progress lines and stop messages.
//
// Console lines end with LF. Output goes to std::cout unless a test redirects it
// with set_console(); nothing else in the program writes to standard output.
#pragma once

#include <iosfwd>
#include <string_view>

namespace velmo {

std::ostream& console();
void set_console(std::ostream* out);  // nullptr restores std::cout

// One console line: a single blank, the text unchanged, then the line end.
void write_message(std::string_view text);

// A console line written as it is (the progress line has no leading blank).
void write_console_line(std::string_view line);

}  // namespace velmo
