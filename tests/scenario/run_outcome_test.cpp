// What velmo run leaves behind when it is refused, interrupted, raced by a second
// writer or loses its standard output: nothing of the user's changed, no temporary
// left, one line and the status that says what happened.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>

#include "scenario/run_scenario.h"
#include "tests/support/command_process.h"
#include "tests/scenario/legacy_set.h"
#include "tests/support/velmo_runner.h"
#include "tool/output_lock.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::CommandProcess;
using test_support::read_file;
using test_support::run_command;
using test_support::ScratchDir;

const fs::path kExamples = fs::path(VELMO_SOURCE_DIR) / "examples";

// Every entry under `dir` by relative name: the bytes of files, "<dir>" for folders.
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out[e.path().lexically_relative(dir).generic_string()] =
        e.is_directory() ? "<dir>" : read_file(e.path());
  return out;
}

// Names in `dir` that are a temporary of an output (".NAME.velmo-tmp-…") or a lock.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.find(".velmo-tmp-") != std::string::npos || n.find(".velmo-lock") != std::string::npos)
      out.push_back(n);
  }
  return out;
}

// Standard error without the progress lines ("velmo run: site 2/8 SITE02 done ...").
std::string without_progress(const std::string& err) {
  std::string out;
  std::size_t at = 0;
  while (at < err.size()) {
    const std::size_t end = err.find('\n', at);
    const std::string line = err.substr(at, end == std::string::npos ? end : end - at + 1);
    if (line.rfind("velmo run: site ", 0) != 0 || line.find(" done (elapsed ") == std::string::npos)
      out += line;
    at = end == std::string::npos ? err.size() : end + 1;
  }
  return out;
}

std::vector<std::string> run_args(const fs::path& out) {
  return {VELMO_BINARY, "run", (kExamples / "scenario.toml").string(), "--out", out.string(),
          "--threads", "1"};
}

TEST(RunOutcome, ASiteNameThatIsNotUtf8IsRefusedAtTheCheckWithItsLine) {
  ScratchDir dir;
  fs::copy(kExamples, dir.path("ex"), fs::copy_options::recursive);
  std::string table = read_file(dir.path("ex/stations.csv"));
  const std::size_t at = table.find("SITE02,");
  ASSERT_NE(at, std::string::npos);
  table.replace(at, 6, "SITE\xff" "2");
  test_support::write_file(dir.path("ex/stations.csv"), table);
  std::size_t line = 1;
  for (std::size_t i = 0; i < at; ++i) line += table[i] == '\n';
  const auto r = test_support::run_scenario_file(dir.path("ex/scenario.toml").string(),
                                                 dir.path("out").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir.path("ex/stations.csv").string() + ":" + std::to_string(line) +
                       ": name: not valid UTF-8 (byte 5)"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir.path("out")));
  EXPECT_TRUE(leftovers(dir.work()).empty());
}

// --threads has the range VELMO_THREADS has (at most 64): beyond it a usage refusal,
// nothing written.
TEST(RunOutcome, ThreadsBeyondTheMostARunStartsAreRefused) {
  ScratchDir dir;
  const fs::path out = dir.path("out");
  std::vector<std::string> args = run_args(out);
  args.back() = "65";
  const auto r = run_command(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--threads"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
}

TEST(RunOutcome, ASecondWriterRefusesAtOnceAndTheFirstFinishes) {
  ScratchDir dir;
  const fs::path out = dir.path("out");
  {
    const OutputLock first(out);  // another velmo writing out
    const auto r = run_command(run_args(out));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "velmo run: " + out.string() + ": being written by another velmo (pid " +
                         std::to_string(::getpid()) + "); nothing written\n");
    EXPECT_FALSE(fs::exists(out));
  }
  // Two at once: one finishes, the other refuses, the output is the finished one's.
  CommandProcess a(run_args(out));
  a.wait_until([&] { return !leftovers(dir.work()).empty(); });
  const auto b = run_command(run_args(out));
  const auto ra = a.finish();
  EXPECT_EQ(ra.status + b.status, 1) << ra.err << b.err;  // one 0, one 1
  EXPECT_NE((ra.status ? ra.err : b.err).find(": being written by another velmo (pid "),
            std::string::npos);
  EXPECT_TRUE(fs::exists(out / "run.json"));
  EXPECT_TRUE(leftovers(dir.work()).empty());
}

// Half-way (the first site's record in the temporary records.dat): a SIGTERM stops the
// run with one line; a Ctrl-C is told at once, and a second one ends the run with its
// temporary folder and its lock removed (or the run stops at its next step first).
// Either way the earlier output is whole and nothing is left beside it.
TEST(RunOutcome, SignalsHalfWayLeaveTheEarlierOutputAndNoTemporaryNorLock) {
  const std::string told =
      "velmo run: stopping after the current step\u2026 (Ctrl-C again stops at once)\n";
  const struct {
    int signal, count, status;
    std::string err;  // standard error without progress (SIGINT: a part of it)
  } cases[] = {{SIGTERM, 1, 143, "velmo run: interrupted (SIGTERM); nothing written\n"},
               {SIGINT, 2, 130, told}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    ScratchDir dir;
    const fs::path out = dir.path("out");
    ASSERT_EQ(run_command(run_args(out)).status, 0);
    const auto before = tree(out);
    CommandProcess p(run_args(out));
    const bool started = p.wait_until([&] {
      for (const auto& e : fs::directory_iterator(dir.work())) {
        const std::string n = e.path().filename().string();
        std::error_code ec;
        if (n.find(".velmo-tmp-") != std::string::npos &&
            fs::file_size(e.path() / "records.dat", ec) > 0 && !ec)
          return true;
      }
      return false;
    });
    ASSERT_TRUE(started) << "the run ended before it could be interrupted";
    p.signal(c.signal);
    if (c.count == 2) {
      p.wait_until([&] { return p.err_so_far().find(told) != std::string::npos; });
      p.signal(c.signal);
    }
    const auto r = p.finish();
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.signal == SIGTERM) {
      EXPECT_EQ(without_progress(r.err), c.err);
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(tree(out), before);
    EXPECT_TRUE(leftovers(dir.work()).empty()) << ::testing::PrintToString(leftovers(dir.work()));
  }
}

TEST(RunOutcome, AStandardOutputClosedEarlyIsAFailedWriteOfOneLine) {
  ScratchDir dir;
  const fs::path out = dir.path("out");
  const auto r = run_command(run_args(out), true);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(without_progress(r.err), "velmo run: standard output: Broken pipe\n");
  EXPECT_TRUE(fs::exists(out / "run.json"));  // the results are kept and said to be
  EXPECT_TRUE(leftovers(dir.work()).empty());
}

}  // namespace
}  // namespace velmo
