// The run driver: the console dialogue, the six files, the site table, the
// surface check and the loop over the sites.
//
// A run reads its two answers from the console input, "(A80)" each (the first 80
// characters of a line, names trimmed of leading and trailing blanks), opens the
// parameter file (unit 101), the output file (unit 102) and "fort.1" to "fort.4"
// (units 1 to 4) in that order, reads the site table, refuses the run unless
// every site is at depth 0.0, and then runs the per-site step once for each site,
// writing the progress line "(I3,A1,I3)" before it.
//
// Every early end is thrown as RunStop (core/stop.h): a checked stop has
// written its console line and carries status 0; a fatal input error carries its
// diagnostic and kFatalStatus. run_program() turns either into the exit status.
// Console output goes through console() (core/console.h), so tests can
// capture it; the console input is any FILE*.
#pragma once

#include <cstdio>
#include <functional>
#include <iosfwd>

#include "run/synthesis.h"

namespace velmo {

// Unit and name of the console input in diagnostics.
constexpr int kConsoleUnit = 5;
inline constexpr const char* kConsoleName = "standard input";

// The work done for site ISITE (1-based) after its progress line. The files are
// open and the site table is read and checked when it is first called.
using SiteStep = std::function<void(RunFiles& files, const SiteTable& sites, int ISITE)>;

// One whole run with the answers read from `in`; returns after the last site.
// The per-site step is the synthesis, on run_thread_count(threads_setting, warn) threads
// (run/thread_count.h; counted as the first site begins). threads_setting: the value of
// VELMO_THREADS, null when unset.
void run_velmo(std::FILE* in, const char* threads_setting, std::ostream& warn);
// The same with another per-site step (tests of the driver on its own).
void run_velmo(std::FILE* in, const SiteStep& step);

// What main() does: runs run_velmo(in, threads_setting, err) and returns the exit
// status. A checked stop gives 0; a fatal input error writes "velmo: " and its
// diagnostic as one line on `err` and gives its status.
int run_program(std::FILE* in, std::ostream& err, const char* threads_setting);

}  // namespace velmo
