/*
 * Holds one stream pointer for the program, which a ConsoleRedirect swaps and puts back, and sends
 * each line to that stream, or to std::cout while the pointer is null.
 */
#include "core/console.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "core/stop.h"

namespace velmo {

namespace {
std::ostream* g_console = nullptr;
}

std::ostream& console() {
  return g_console ? *g_console : std::cout;
}
ConsoleRedirect::ConsoleRedirect(std::ostream& out) : previous_(g_console) {
  g_console = &out;
}
ConsoleRedirect::~ConsoleRedirect() {
  g_console = previous_;
}

void write_console_line(std::string_view line) {
  std::ostream& out = console();
  // Cleared so that an older error is not reported as the cause; EIO stands in when the stream
  // fails without setting errno.
  errno = 0;
  out << line << '\n';
  out.flush();
  if (!out) {
    const int err = errno ? errno : EIO;
    fatal_error(std::string("cannot write standard output: ") + std::strerror(err));
  }
}

void write_message(std::string_view text) {
  std::string line(" ");
  line += text;
  write_console_line(line);
}

}  // namespace velmo
