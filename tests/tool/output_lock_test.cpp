// One writer per output: the second refuses at once, naming the first's pid; the
// lock goes with the process that held it.
#include "tool/output_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/tool/scratch.h"
#include "tool/tool_error.h"

namespace velmo {
namespace {

using namespace tool_test;

TEST(OutputLock, ASecondWriterRefusesNamingTheFirstAndTheLockGoesWithIt) {
  Scratch dir;
  const fs::path out = dir / "out";
  {
    const OutputLock first(out);
    EXPECT_EQ(first.file(), dir / ".out.velmo-lock");
    try {
      const OutputLock second(out);
      ADD_FAILURE() << "a second lock was taken";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.status(), kExitRefused);
      EXPECT_EQ(std::string(e.what()), out.string() + ": being written by another velmo (pid " +
                                           std::to_string(::getpid()) + "); nothing written");
    }
  }
  EXPECT_FALSE(fs::exists(dir / ".out.velmo-lock"));
  EXPECT_NO_THROW(OutputLock again(out));
}

TEST(OutputLock, AKilledHolderNeverBlocksTheNext) {
  Scratch dir;
  const fs::path out = dir / "out";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const OutputLock held(out);
    char c = 'x';
    if (::write(ready[1], &c, 1) != 1) ::_exit(3);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_THROW(OutputLock busy(out), ToolError);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_NO_THROW(OutputLock after(out));  // the lock file was left; its lock was not
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace velmo
