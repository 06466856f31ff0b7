// `velmo report` and `velmo-report` from their arguments to their exit status.
//
// On success the path of index.html is written to `out` as one line and the
// status is 0; -h/--help writes the help there instead. Any failure writes one
// line "PROGRAM: WHERE: what" to `err` (PROGRAM the name the report was called by;
// WHERE is FILE:LINE for bad input, the path for a file that cannot be read or
// written; a usage error ends "; see 'PROGRAM --help'") and returns 1, with no
// report left at the target directory that was not there before.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmo {

int run_velmo_report(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::string& program = "velmo-report");

// The same with the input named `input_name` in the report's heading and its marker
// (a report written for an output that is not yet in its place: `velmo run`'s).
int run_velmo_report(const std::vector<std::string>& args, const std::string& input_name,
                     std::ostream& out, std::ostream& err);

// The program: run_velmo_report with standard output and standard error. When
// standard output cannot be written (a full device, a closed pipe) the result is
// one line "PROGRAM: standard output: ERROR TEXT" on standard error and status 2,
// whatever the report's own status; a report written stays in place.
int velmo_report_main(const std::vector<std::string>& args, const std::string& program);
// The same as `velmo report` (velmo's table of commands).
int velmo_report_main(const std::vector<std::string>& args);

}  // namespace velmo
