// Every command's exit status, in one table: 1 for a usage error and for a refused
// input (with one line on standard error and nothing written), 2 for a failed
// write (an output under a path whose parent is a file), each with one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_process.h"
#include "tests/tool/scratch.h"

namespace velmo {
namespace {

using namespace tool_test;
using test_support::run_command;

// Runs the built programs with real command lines and checks the exit status, standard error and
// the files left behind. The setup comes first and puts good and bad inputs in one scratch
// directory; the table then names them and one loop runs each row. A failed-write row needs a good
// input, because a refused one would end it early with status 1. The rows can share the directory
// because each has to leave it as it found it.
const std::string kVelmo = VELMO_BINARY;
// A VELMO_BINARY of build/velmo gives build/report/velmo-report.
const std::string kReport = (fs::path(VELMO_BINARY).parent_path() / "report" / "velmo-report").string();
const fs::path kExamples = fs::path(VELMO_SOURCE_DIR) / "examples";

TEST(ExitStatus, EveryCommandUsageRefusalAndFailedWrite) {
  Scratch dir;
  // file becomes a regular file, so file + "/o.dat" cannot be created even by root, whom a
  // directory without write permission would not stop.
  const std::string bad = (dir / "bad.txt").string(), file = (dir / "file").string();
  write(bad, "hello\n");
  write(file, "x");
  // Well-formed TOML, so run and vary have to refuse it for its content and not for its syntax.
  write(dir / "bad.toml", "title = 1\n");
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "scenarios");
  fs::copy_file(kExamples / "scenario.toml", dir / "scenarios/scenario.toml");
  const std::string scenario = (kExamples / "scenario.toml").string();
  // Inputs that are good: a record file and a finished run in a batch's OUT.
  const std::string records = (dir / "r.dat").string();
  // An ASSERT, since without r.dat the failed-write rows of export-records and velmo-report would
  // have no good input.
  ASSERT_EQ(run_command({kVelmo, "import-records", "--format", "mseed", "--units", "cm/s2", "-o",
                         records, (kExamples / "observed/EX.S01..HNX.mseed").string()})
                .status,
            0);
  // A status that is a number where a string belongs, for batch summarize to refuse.
  write(dir / "hostile/r1/run.json", R"({"status": 3})");
  // batch summarize is given the folder above its runs, so this run goes to batch/r1 and the row
  // names batch.
  ASSERT_EQ(run_command({kVelmo, "run", scenario, "--out", (dir / "batch/r1").string()}).status, 0);

  const struct {
    // Shown in the trace and also compared in the loop, so renaming "run refused" changes which
    // rows get the one-line check.
    const char* name;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"import-records usage", {kVelmo, "import-records", "--bogus"}, 1},
      {"import-records refused", {kVelmo, "import-records", "-o", (dir / "o.dat").string(), bad}, 1},
      {"import-records failed write",
       {kVelmo, "import-records", "--format", "mseed", "--units", "cm/s2", "-o", file + "/o.dat",
        (kExamples / "observed/EX.S01..HNX.mseed").string()},
       2},
      {"import-amplification usage", {kVelmo, "import-amplification", "--bogus"}, 1},
      {"import-amplification refused",
       {kVelmo, "import-amplification", "-o", (dir / "a.dat").string(), bad}, 1},
      {"import-amplification failed write",
       {kVelmo, "import-amplification", "-o", file + "/a.dat",
        (kExamples / "amplification" / "site01.csv").string()},
       2},
      {"export-records usage", {kVelmo, "export-records", "--bogus"}, 1},
      {"export-records refused", {kVelmo, "export-records", "-o", (dir / "x").string(), bad}, 1},
      {"export-records failed write", {kVelmo, "export-records", "-o", file + "/x", records}, 2},
      {"run usage", {kVelmo, "run", "--bogus"}, 1},
      {"run refused", {kVelmo, "run", (dir / "bad.toml").string()}, 1},
      {"run failed write", {kVelmo, "run", scenario, "--out", file + "/run"}, 2},
      {"scenario-from-legacy usage", {kVelmo, "scenario-from-legacy", "--bogus"}, 1},
      {"scenario-from-legacy refused", {kVelmo, "scenario-from-legacy", bad, "-o", (dir / "s.toml").string()}, 1},
      {"scenario-from-legacy failed write",
       {kVelmo, "scenario-from-legacy", (kExamples / "scenario.par").string(), "--dir",
        kExamples.string(), "-o", file + "/s.toml"},
       2},
      {"vary usage", {kVelmo, "vary", "--bogus"}, 1},
      {"vary refused", {kVelmo, "vary", (dir / "bad.toml").string(), "-o", (dir / "v").string(), "--draws", "1"}, 1},
      {"vary failed write",
       {kVelmo, "vary", scenario, "-o", file + "/v", "--rise-time", "0.5:1.5:2"}, 2},
      {"batch run usage", {kVelmo, "batch", "run", "--bogus"}, 1},
      {"batch run refused",
       {kVelmo, "batch", "run", (dir / "empty").string(), "--engine", "parallel", "--out",
        (dir / "b").string()},
       1},
      {"batch run failed write",
       {kVelmo, "batch", "run", (dir / "scenarios").string(), "--engine", "parallel", "--out",
        file + "/b"},
       2},
      {"batch summarize usage", {kVelmo, "batch", "summarize", "--bogus"}, 1},
      {"batch summarize refused", {kVelmo, "batch", "summarize", (dir / "hostile").string()}, 1},
      {"batch summarize failed write",
       {kVelmo, "batch", "summarize", (dir / "batch").string(), "--out", file + "/s"}, 2},
      {"velmo-report usage", {kReport, "--bogus"}, 1},
      {"velmo-report refused", {kReport, bad}, 1},
      {"velmo-report failed write", {kReport, records, "--out", file + "/rep"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each row, so that a leftover is blamed on the row that made it.
    const auto before = tree(dir.path());
    const auto r = run_command(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // One line of its own; a refused scenario lists each problem and then the count.
    if (std::string(c.name) != "run refused") {
      // Exactly one newline: a silent failure counts 0, a second message 2.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // tree holds file contents too, so an input changed in place fails here just as a partial
    // output does.
    EXPECT_EQ(tree(dir.path()), before);
  }
}

}  // namespace
}  // namespace velmo
