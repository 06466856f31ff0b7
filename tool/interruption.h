// Interruption by SIGINT, SIGTERM or SIGHUP, seen by a command at its stop points.
//
// An Interruption installs the handlers for its scope (command_main makes one for
// every command). The first signal sets a flag and, for a SIGINT (Ctrl-C) when the
// Interruption was given the command's name, says so at once on standard error
// ("velmo run: stopping after the current step… (Ctrl-C again stops at once)"); all
// of it async-signal-safe. The command sees it at its next stop point (stop_if_interrupted: between sites for a
// run, between files for file work), which throws a ToolError of status 128 + N,
// "interrupted (SIGTERM); nothing written". The unwinding removes every temporary
// file and directory the command made (AtomicFile, MarkedDirectory), so earlier
// outputs stay as they were. A second signal removes the temporary files and
// directories and the lock files the process holds (temporaries.h) and ends it at
// once (_exit with 128 + N), still without touching any earlier output.
#pragma once

#include <csignal>
#include <string>
#include <string_view>

namespace velmo {

class Interruption {
 public:
  // Installs the handlers; a nested one changes nothing. `program` ("velmo run"),
  // when given, is named in the line the first signal prints.
  explicit Interruption(std::string_view program = {});
  ~Interruption();  // restores the earlier handlers
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

 private:
  bool installed_ = false;
  struct sigaction old_[3];
};

// The signal received (SIGINT, SIGTERM, SIGHUP), or 0.
int interruption_signal();

// Throws ToolError(128 + N, "interrupted (SIGNAME); " + kept) when a signal came.
void stop_if_interrupted(const std::string& kept = "nothing written");

// "SIGINT", "SIGTERM", "SIGHUP" or "signal N".
std::string signal_name(int signal);

// A stop asked for from inside the process (the Python module, on KeyboardInterrupt): seen
// at the next stop point as if `signal` had come. Safe from any thread.
void request_interruption(int signal);

// Forgets a signal received or asked for (tests; the Python module after a stop).
void clear_interruption();

}  // namespace velmo
