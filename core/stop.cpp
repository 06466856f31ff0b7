/*
 * Both functions throw RunStop; stop_run writes its line first, so a failed write leaves with the
 * fatal status instead.
 */
#include "core/stop.h"

#include <string>

#include "core/console.h"

namespace velmo {

[[noreturn]] void stop_run(std::string_view text) {
  write_message(text);
  throw RunStop(0, std::string(text));
}

[[noreturn]] void fatal_error(std::string diagnostic) {
  throw RunStop(kFatalStatus, std::move(diagnostic));
}

}  // namespace velmo
