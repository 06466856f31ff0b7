// The progress of velmo run: a bar on a terminal, one line per site otherwise.
#include "scenario/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "scenario/scenario_from_legacy.h"
#include "tests/scenario/legacy_set.h"

namespace velmo {
namespace {

using test_support::ScratchDir;

// `status` is the exit code. It is -1 if the pipe could not be made or if the program was ended by
// a signal.
struct Ran {
  int status = -1;
  std::string err;  // on a terminal: everything the terminal showed
};

// Runs the built velmo with `args`, its standard error on a pseudo-terminal or a pipe.
Ran run_velmo_args(const std::vector<std::string>& args, bool terminal) {
  std::vector<char*> argv;
  std::string binary = VELMO_BINARY;
  argv.push_back(binary.data());
  // execv wants writable char pointers, so the arguments are copied into strings that outlive
  // argv. `copy` must not change once the pointers are taken.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fd = -1;
  pid_t pid = -1;
  if (terminal) {
    // forkpty puts all three standard streams of the child on the new terminal and gives the
    // parent its other end in `fd`.
    pid = ::forkpty(&fd, nullptr, nullptr, nullptr);
  } else {
    int p[2];
    if (::pipe(p) != 0) return {};
    pid = ::fork();
    // Only the child runs this block, but both processes reach the close after it. The parent has
    // to give up its write end there, or its read would never see the end of the pipe.
    if (pid == 0) {
      ::dup2(p[1], STDERR_FILENO);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
    }
    ::close(p[1]);
    fd = p[0];
  }
  // The child does not leave this block: execv returns only on failure, and _exit then ends the
  // process with 127 without running the exit handlers inherited from the test program.
  if (pid == 0) {
    if (terminal) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);  // standard error stays on the terminal
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Ran r;
  char buf[4096];
  // Everything is read before waitpid: a child that had filled the pipe would block in its write,
  // and a parent already waiting for it would wait forever.
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      r.err.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // end of the pipe, or EIO once the terminal's last writer has gone
    }
  }
  ::close(fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class ProgressOfARun : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::LegacySet set;
    // Seeds are tried in order, so the same set is found on each run.
    for (unsigned seed = 1; seed < 40; ++seed) {  // a set of two sites or more
      set = test_support::random_legacy_set(seed);
      if (std::stoi(set.fort3.substr(0, 5)) >= 2) break;
    }
    sites_ = std::stoi(set.fort3.substr(0, 5));
    set.write(dir_, "legacy");
    dir_.write("s.toml", scenario_from_legacy(dir_.path("legacy/scenario.par").string(),
                                              dir_.path("legacy").string(), dir_.work().string()) +
                             "[output]\nreport = false\n");
  }
  ScratchDir dir_;
  int sites_ = 0;
};

TEST_F(ProgressOfARun, BarOnATerminal) {
  const Ran r = run_velmo_args(
      {"run", dir_.path("s.toml").string(), "--out", dir_.path("out").string()}, true);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string all = std::to_string(sites_);
  // The first drawing: thirty dots, no site done and no estimate yet. For two sites it reads 0/2
  // and "left --:--".
  EXPECT_NE(
      r.err.find("\r[" + std::string(30, '.') + "] 0/" + all + " sites  elapsed 0:00  left --:--"),
      std::string::npos)
      << r.err;
  // The text stops before the elapsed time, which differs from run to run.
  EXPECT_NE(r.err.find("\r[" + std::string(30, '#') + "] " + all + "/" + all + " sites  elapsed "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("left 0:00"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("velmo run: site"), std::string::npos) << r.err;
}

TEST_F(ProgressOfARun, OneLinePerSiteOnAPipe) {
  const Ran r = run_velmo_args(
      {"run", dir_.path("s.toml").string(), "--out", dir_.path("out").string()}, false);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string want;
  for (int i = 1; i <= sites_; ++i) {
    // Each expected line stops at "0:0", just before the last digit of the seconds, so the test
    // holds for sites done within the first ten seconds.
    want += "velmo run: site " + std::to_string(i) + "/" + std::to_string(sites_) + " site0" +
            std::to_string(i) + " done (elapsed 0:0";
  }
  std::string got;  // the lines without their seconds
  for (std::size_t pos = 0; pos < r.err.size();) {
    const auto end = r.err.find('\n', pos);
    // Cuts each line after its last "0:0" and drops the rest with the newline: "done (elapsed
    // 0:03" becomes "done (elapsed 0:0". If the last line has no newline, `end` is npos and the
    // loop stops after it.
    got += r.err.substr(pos, r.err.rfind("0:0", end) + 3 - pos);
    pos = end == std::string::npos ? r.err.size() : end + 1;
  }
  EXPECT_EQ(got, want) << r.err;
  // A carriage return would mean that the bar was drawn into the pipe.
  EXPECT_EQ(r.err.find('\r'), std::string::npos);
}

TEST(ProgressClock, MinutesAndSecondsThenHours) {
  EXPECT_EQ(Progress::clock(0.4), "0:00");
  EXPECT_EQ(Progress::clock(61.0), "1:01");
  // Part of a second is not rounded up into the next hour here. With hours the minutes get two
  // digits: 3725 is 3600 + 2·60 + 5, hence 1:02:05.
  EXPECT_EQ(Progress::clock(3599.4), "59:59");
  EXPECT_EQ(Progress::clock(3725.0), "1:02:05");
}

}  // namespace
}  // namespace velmo
