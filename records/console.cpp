/*
 * Sends console text to std::cout unless set_console has named another stream; passing null
 * restores std::cout. The stream is not owned, so it must outlive its use. Both ways of ending a
 * run throw RunStop instead of exiting.
 */
#include "records/console.h"

#include <iostream>
#include <string>

#include "records/stop.h"

namespace velmo {

namespace {
std::ostream* g_console = nullptr;
}

std::ostream& console() {
  return g_console ? *g_console : std::cout;
}
void set_console(std::ostream* out) {
  g_console = out;
}

void WRITE_CONSOLE_LINE(std::string_view line) {
  std::ostream& out = console();
  out << line << '\n';
  out.flush();
}

void WRITE_MESSAGE(std::string_view text) {
  std::string line(" ");
  line += text;
  WRITE_CONSOLE_LINE(line);
}

[[noreturn]] void STOP_RUN(std::string_view text) {
  WRITE_MESSAGE(text);
  throw RunStop(0, std::string(text));
}

[[noreturn]] void FATAL_ERROR(std::string diagnostic) {
  throw RunStop(kFatalStatus, std::move(diagnostic));
}

}  // namespace velmo
