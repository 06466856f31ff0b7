// A signal is seen at the next stop point as a ToolError of status 128 + N; a second
// one ends the process at once.
#include "tool/interruption.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tool/tool_error.h"

namespace velmo {
namespace {

TEST(Interruption, ASignalStopsAtTheNextStopPointWithItsStatus) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const Interruption scope;
    EXPECT_NO_THROW(stop_if_interrupted());
    ::raise(signal);  // handled: the process goes on
    EXPECT_EQ(interruption_signal(), signal);
    try {
      stop_if_interrupted("the earlier output kept");
      ADD_FAILURE() << "no stop";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.status(), 128 + signal);
      EXPECT_EQ(std::string(e.what()),
                "interrupted (" + signal_name(signal) + "); the earlier output kept");
    }
    clear_interruption();
  }
}

// Asked for from inside the process, from any thread, without a handler installed.
TEST(Interruption, AStopAskedForIsSeenAsItsSignal) {
  std::thread([] { request_interruption(SIGINT); }).join();
  EXPECT_EQ(interruption_signal(), SIGINT);
  EXPECT_THROW(stop_if_interrupted(), ToolError);
  clear_interruption();
  EXPECT_NO_THROW(stop_if_interrupted());
}

TEST(Interruption, ASecondSignalEndsTheProcessAtOnce) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const Interruption scope;
    ::raise(SIGTERM);
    ::raise(SIGINT);
    ::_exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
}

TEST(Interruption, TheEarlierHandlersComeBackAtTheEndOfTheScope) {
  struct sigaction before {}, after {};
  sigaction(SIGTERM, nullptr, &before);
  { const Interruption scope; }
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
}

}  // namespace
}  // namespace velmo
