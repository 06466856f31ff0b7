// Running another program from an argument vector (never through a shell).
//
// The child is made with fork and exec from a process of one thread (velmo's
// commands that start programs run no threads of their own).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmo {

struct ProcessOptions {
  std::string directory;       // working directory; "" = ours
  std::string output_file;     // standard output and error appended to it (not through a link); "" = ours
  bool capture = false;        // standard output collected instead (error stays ours)
  bool capture_error = false;  // with capture: standard error collected too
  bool null_input = true;      // standard input from /dev/null
  // A signal to this process (SIGINT, SIGTERM, SIGHUP, seen by its Interruption) is
  // passed on to the child once; the child runs in a process group of its own, so
  // that a terminal's Ctrl-C reaches it once, through us.
  bool pass_signals = false;
  // The child gets SIGTERM when this process ends, however it ends (SIGKILL too), so
  // that nothing it started keeps running without it.
  bool end_with_parent = false;
  // Descriptors of ours kept open in the child (and so in what it starts).
  std::vector<int> inherited_fds;
  // "NAME=VALUE" entries added to (or replacing those of) our environment.
  std::vector<std::string> environment;
  // Called about twice a second while the child runs (not with capture), and once
  // when it has ended.
  std::function<void()> while_running;
  // With capture: called with all the output so far each time more has come.
  std::function<void(const std::string&)> on_output;
};

struct ProcessResult {
  int status = 0;      // exit status; 128 + N when ended by signal N; 127 when it could not start
  std::string output;  // with capture
};

// Throws ToolError (status 2) when the program cannot be started.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// The path of the running program (to start velmo again).
std::string self_executable();

// The processors this process may run on (its CPU affinity), at least 1.
int available_processors();

}  // namespace velmo
