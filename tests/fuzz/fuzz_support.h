// Shared pieces of the fuzz targets.
//
// Every target feeds its input to a reader through Stream::attach_text and lets
// the run's stop mechanism end a call: a RunStop with status 0 (a checked stop,
// its console line written) or kFatalStatus (a fatal input error) is an expected
// outcome, checked for its form. Anything else escaping a reader (in particular
// std::invalid_argument, kept for programming errors) is a finding, and so is a
// failed CHECK: both end the process so that libFuzzer keeps the input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/stop.h"

namespace velmo::fuzz {

[[noreturn]] inline void check_failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::velmo::fuzz::check_failed(#cond, __FILE__, __LINE__))

// Console output of the readers, captured so that a checked stop's line can be
// compared and nothing reaches the terminal; cleared for every input.
inline std::ostringstream& console_sink() {
  // Both live for the whole run; the static pointers keep them reachable (no leak).
  static std::ostringstream* sink = new std::ostringstream;
  static ConsoleRedirect* redirect = new ConsoleRedirect(*sink);
  (void)redirect;
  return *sink;
}

inline void reset_console() {
  console_sink().str({});
  console_sink().clear();
}

inline std::string input_text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A fatal input error must name its condition, the unit and the file.
inline void check_fatal(const RunStop& stop, int unit, std::string_view file) {
  FUZZ_CHECK(stop.status == kFatalStatus);
  const std::string where =
      ": unit " + std::to_string(unit) + ", file \"" + std::string(file) + "\"";
  const bool eof = stop.message.starts_with("end of file during read" + where);
  const bool conversion = stop.message.starts_with("input conversion error" + where);
  FUZZ_CHECK(eof || conversion);
  FUZZ_CHECK(stop.message.find('\n') == std::string::npos);
}

// A checked stop has written exactly its one console line.
inline void check_stop_line(const RunStop& stop) {
  FUZZ_CHECK(stop.status == 0);
  FUZZ_CHECK(console_sink().str() == " " + stop.message + "\n");
}

// Text with every LF-ended line that does not already end in CR given a CR: the
// lines read from it are the same as from the original.
inline std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace velmo::fuzz
