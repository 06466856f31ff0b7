// Every error of a command becomes one line and its status, in one place.
#include "tool/command_main.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <sstream>
#include <stdexcept>

#include "tool/interruption.h"
#include "tool/tool_error.h"

namespace velmo {
namespace {

TEST(CommandMain, MapsEveryErrorToOneLineAndItsStatus) {
  // A body that returns keeps its status and prints nothing, even for 2. A ToolError brings its
  // own status, 1 when none is given, and other thrown values end as 2. 143 is 128 + 15, the
  // number of SIGTERM.
  const struct {
    const char* name;
    std::function<int()> body;
    int status;
    std::string err;
  } cases[] = {
      {"success", [] { return 0; }, 0, ""},
      {"a status of its own", [] { return 2; }, 2, ""},
      {"refused", []() -> int { throw ToolError("a.toml:3: sites: a list was expected"); }, 1,
       "velmo run: a.toml:3: sites: a list was expected\n"},
      {"failed", []() -> int { throw system_failure("out/x", "write", ENOSPC); }, 2,
       "velmo run: out/x: cannot write (No space left on device)\n"},
      {"interrupted", []() -> int { throw ToolError("interrupted (SIGTERM); nothing written", 143); },
       143, "velmo run: interrupted (SIGTERM); nothing written\n"},
      {"any other exception", []() -> int { throw std::out_of_range("index 7"); }, 2,
       "velmo run: index 7\n"},
      {"not an exception", []() -> int { throw 42; }, 2, "velmo run: an unknown failure\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream err;
    EXPECT_EQ(command_main("velmo run", err, c.body), c.status);
    EXPECT_EQ(err.str(), c.err);
  }
}

TEST(CommandMain, AnErrorWhileASignalIsPendingIsSaidAsTheInterruption) {
  // Must exist before the raise: under the default action SIGTERM would end the test process.
  const Interruption scope;
  ::raise(SIGTERM);
  std::ostringstream err;
  // Without the pending signal this would be reported as a failed read of in.sac; with it, both
  // the status and the text are those of the interruption.
  EXPECT_EQ(command_main("velmo import-records", err,
                         []() -> int { throw system_failure("in.sac", "read", EINTR); }),
            128 + SIGTERM);
  EXPECT_EQ(err.str(), "velmo import-records: interrupted (SIGTERM); nothing written\n");
  // The pending signal outlasts the call, and left set it could turn errors in later tests into
  // interruptions.
  clear_interruption();
}

}  // namespace
}  // namespace velmo
