/*
 * Runs a command's body and turns what it throws into one message line and an exit status. The
 * overload without a stream sets up the signals, calls the one holding the catch clauses, then
 * checks standard output, so that output lost at the last flush fails a command whose body
 * returned 0.
 */
#include "tool/command_main.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <ostream>

#include "tool/interruption.h"
#include "tool/temporaries.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

int failed_standard_output(std::string_view program) {
  const int error = errno;
  std::cerr << program << ": standard output: " << (error ? std::strerror(error) : "write failed")
            << '\n';
  return kExitFailed;
}

// An error that came while a signal was pending is the interruption's doing (a read
// cut short by EINTR, say): said as the interruption.
int interrupted_instead(std::string_view program, std::ostream& err) {
  try {
    stop_if_interrupted();
  } catch (const ToolError& e) {
    err << program << ": " << e.what() << '\n';
    return e.status();
  }
  return 0;
}

}  // namespace

int command_main(std::string_view program, std::ostream& err, const std::function<int()>& body) {
  try {
    return body();
  } catch (const ToolError& e) {
    // A status above kExitFailed, such as an interruption's 128 + N, is reported as thrown.
    if (e.status() <= kExitFailed && interruption_signal() != 0)
      return interrupted_instead(program, err);
    err << program << ": " << final_names(e.what()) << '\n';
    return e.status();
  } catch (const std::bad_alloc&) {
    err << program << ": out of memory\n";
    return kExitFailed;
  } catch (const std::exception& e) {
    if (interruption_signal() != 0) return interrupted_instead(program, err);
    err << program << ": " << final_names(e.what()) << '\n';
    return kExitFailed;
  } catch (...) {
    err << program << ": an unknown failure\n";
    return kExitFailed;
  }
}

int command_main(std::string_view program, const std::function<int()>& body) {
  std::signal(SIGPIPE, SIG_IGN);
  const Interruption interruption(program);
  int status = command_main(program, std::cerr, body);
  // Drops any value the body left behind, so that a failed flush is not explained by an older,
  // unrelated call; if errno is still 0 afterwards, the message says "write failed".
  errno = 0;
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0) {
    const int out_status = failed_standard_output(program);
    // The body's own failure wins: 1 stays 1 when the flush fails too.
    if (status == 0) status = out_status;
  }
  return status;
}

}  // namespace velmo
