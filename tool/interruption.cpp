/*
 * A handler records the first signal in one atomic flag, which ordinary code polls at its stop
 * points and turns into a ToolError. request_interruption sets the same flag, so both kinds of
 * stop take one path. The flag outlives the Interruption object: until clear_interruption runs,
 * later stop points throw again.
 */
#include "tool/interruption.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "tool/temporaries.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// Lock-free, so the handler may set it and any thread read it.
std::atomic<int> received{0};
volatile std::sig_atomic_t installed = 0;
char program_name[64] = {};  // set before the handlers are installed

void say(const char* text) {
  if (::write(STDERR_FILENO, text, std::strlen(text)) < 0) {
    // nothing more can be said
  }
}

extern "C" void on_signal(int signal) {
  // request_interruption sets this flag too, so the first real signal after such a request ends
  // the process here, for SIGINT with 128 + 2 = 130.
  if (received != 0) {
    remove_temporaries_now();
    _exit(kExitSignalBase + signal);
  }
  received = signal;
  if (program_name[0] == '\0' || signal != SIGINT) return;  // a Ctrl-C at a terminal
  // write may change errno, which the interrupted code may be about to read.
  const int error = errno;
  say(program_name);
  say(": stopping after the current step\u2026 (Ctrl-C again stops at once)\n");
  errno = error;
}

}  // namespace

Interruption::Interruption(std::string_view program) {
  if (installed) return;
  const std::size_t n = std::min(program.size(), sizeof program_name - 1);
  program.copy(program_name, n);
  program_name[n] = '\0';
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read returns with EINTR
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &old_[i]);
  installed = 1;
  // Only the object that installed the handlers restores them; a nested one leaves this false.
  installed_ = true;
}

Interruption::~Interruption() {
  if (!installed_) return;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &old_[i], nullptr);
  installed = 0;
  program_name[0] = '\0';
}

int interruption_signal() { return received; }

void request_interruption(int signal) { received = signal; }

void clear_interruption() { received = 0; }

std::string signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
  }
  return "signal " + std::to_string(signal);
}

void stop_if_interrupted(const std::string& kept) {
  // Read once, so that the message and the status speak of the same signal.
  const int signal = received;
  if (signal == 0) return;
  throw ToolError("interrupted (" + signal_name(signal) + "); " + kept, kExitSignalBase + signal);
}

}  // namespace velmo
