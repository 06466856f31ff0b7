// A signal is seen at the next stop point as a ToolError of status 128 + N; a second
// one ends the process at once.
#include "tool/interruption.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "tests/tool/scratch.h"
#include "tool/atomic_file.h"
#include "tool/marked_directory.h"
#include "tool/tool_error.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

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

// The exit status of `body` run in a child process (-1 when it did not exit).
int exit_status_of(const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(Interruption, ASecondSignalEndsTheProcessAtOnce) {
  EXPECT_EQ(exit_status_of([] {
              const Interruption scope;
              ::raise(SIGTERM);
              ::raise(SIGINT);
            }),
            128 + SIGINT);
}

// Ctrl-C twice: the first is told at once, the second removes the temporary
// directory and the lock file before the process ends; the earlier output stays.
TEST(Interruption, ASecondCtrlCRemovesTheTemporariesAndTheLock) {
  tool_test::Scratch dir;
  const fs::path out = dir / "out";
  {
    MarkedDirectory earlier(out, ".velmo-test", "velmo test output", "velmo test");
    earlier.write("a.txt", "earlier\n");
    earlier.commit();
  }
  const auto before = tool_test::tree(dir.path());
  const fs::path err = dir.path().parent_path() / (dir.path().filename().string() + ".err");
  EXPECT_EQ(exit_status_of([&] {
              const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
              ::dup2(fd, STDERR_FILENO);
              const Interruption scope("velmo test");
              MarkedDirectory d(out, ".velmo-test", "velmo test output", "velmo test");
              d.write("a.txt", "new\n");
              write_temporary_beside((d.path() / "b.txt").string(), "half");
              ::raise(SIGINT);
              ::raise(SIGINT);
            }),
            128 + SIGINT);
  EXPECT_EQ(tool_test::read(err),
            "velmo test: stopping after the current step\u2026 (Ctrl-C again stops at once)\n");
  fs::remove(err);
  EXPECT_EQ(tool_test::tree(dir.path()), before);  // no temporary, no lock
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
