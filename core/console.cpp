#include "core/console.h"

#include <iostream>
#include <string>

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

void write_console_line(std::string_view line) {
  std::ostream& out = console();
  out << line << '\n';
  out.flush();
}

void write_message(std::string_view text) {
  std::string line(" ");
  line += text;
  write_console_line(line);
}

}  // namespace velmo
