// Where every command's errors become its message and exit status, in one place.
//
// command_main runs a command's body under an Interruption (interruption.h) with
// SIGPIPE ignored, so a closed standard output is a failed write. A ToolError ends
// it with one line "PROGRAM: what" on standard error (a temporary directory named
// by its output's name, temporaries.h) and the error's status; any
// other exception is a failure of the system (status 2); an error that comes while
// a signal is pending is said as the interruption (128 + N); nothing escapes. Standard
// output is flushed at the end: a failed flush is "PROGRAM: standard output:
// reason", status 2.
#pragma once

#include <functional>
#include <iosfwd>
#include <string_view>

namespace velmo {

// `program`: "velmo run", "velmo-report", ...; `body` returns the exit status.
int command_main(std::string_view program, const std::function<int()>& body);

// The same with the streams given (tests); standard output is not checked.
int command_main(std::string_view program, std::ostream& err, const std::function<int()>& body);

}  // namespace velmo
