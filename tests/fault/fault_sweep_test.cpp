// The fault-injection sweep: each command runs once to count its fault points
// (tests/fault/fault_inject.cpp), then once per point with that point failing (ENOSPC
// and EIO in turn) and once per point with SIGTERM sent there. After each run:
//   - a failure: status 2 and one error line holding the system's error text;
//     SIGTERM: status 143 and one line saying the command was interrupted;
//   - the tree is as it was before (every earlier output byte for byte, nothing left
//     behind), or the command's output is complete: as a good run left it, or for
//     `velmo run` into a new directory, a run whose run.json says "finished with
//     failed outputs" (over an earlier run, a failed write keeps the earlier one);
//   - no temporary file or directory anywhere.
// Then, per command, the lock: one planted as a link (or a hard link) to a file of the
// user's is refused with that file untouched, and one held by another writer refuses
// at once; and a full disk at the exports of a re-run leaves the earlier run whole.
// By default a spread of points is tried (every point for short sweeps, about 24
// otherwise, always the last ones); VELMO_SWEEP_FULL=1 tries every point and prints
// the number tried per command (scripts/fault-sweep).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Every entry under root: path → "d" for a directory, "f" + content for a file. The
// lock files that writers take beside their outputs are not outputs and are left out.
using Tree = std::map<std::string, std::string>;
Tree snapshot(const fs::path& root) {
  Tree tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (rel.size() > 12 && rel.ends_with(".velmo-lock")) continue;
    tree[rel] = e.is_directory() ? "d" : "f" + read_text(e.path());
  }
  return tree;
}

bool has_temporary(const Tree& tree) {
  for (const auto& [path, kind] : tree)
    if (path.find("velmo-tmp") != std::string::npos || path.find(".tmp") != std::string::npos)
      return true;
  return false;
}

// A marker's text without its line of run.json (whose hash follows the run's times).
std::string without_run_json_line(const std::string& marker) {
  std::istringstream in(marker);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (!line.ends_with(" run.json")) kept += line + "\n";
  return kept;
}

// The entries of tree under `prefix/`, with `prefix/` removed; run.json is compared by
// presence only (it holds the run's own times), and so is its line in a run's marker.
Tree subtree(const Tree& tree, const std::string& prefix) {
  Tree sub;
  for (const auto& [path, kind] : tree) {
    if (path != prefix && !path.starts_with(prefix + "/")) continue;
    std::string rel = path.substr(prefix.size());
    sub[rel] = rel.ends_with("run.json")     ? "f"
               : rel.ends_with(".velmo-run") ? without_run_json_line(kind)
                                             : kind;
  }
  return sub;
}

struct Outcome {
  int status = -1;
  std::vector<std::string> error_lines;  // standard error without progress lines
};

const std::string kBinary = VELMO_BINARY;
const std::string kInject = VELMO_FAULT_INJECT;

// Runs `command` (a shell command line; "velmo" stands for the built program) in dir
// with the library preloaded into the program and the given fault settings.
Outcome run_in(const fs::path& dir, const std::string& command, const std::string& fault_env) {
  const fs::path err = dir.parent_path() / "stderr.txt";
  std::string line = command;
  // A fixed SOURCE_DATE_EPOCH: the exports' creation time is then the same in every run,
  // so that a complete output compares equal to the good one.
  const std::string env = "env VELMO_THREADS=1 SOURCE_DATE_EPOCH=1767225600 LD_PRELOAD=" + kInject + " " + fault_env + " " + kBinary;
  for (std::size_t at = 0; (at = line.find("velmo ", at)) != std::string::npos; at += env.size())
    line.replace(at, 5, env);
  const std::string shell = "cd '" + dir.string() + "' && { " + line + "; } >/dev/null 2>'" + err.string() + "'";
  const int raw = std::system(shell.c_str());
  Outcome out;
  out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  std::istringstream lines(read_text(err));
  for (std::string l; std::getline(lines, l);)
    if (l.find(" done (elapsed ") == std::string::npos) out.error_lines.push_back(l);
  return out;
}

struct Case {
  const char* name;
  const char* setup;    // shell commands that make the starting tree (not preloaded)
  const char* command;  // the command under test
  const char* output;   // the path of its output, relative to the case's directory
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A scenario of one site and one small area, so that a run takes a tenth of a second.
const char* kTinyScenario = R"(title = "Sweep scenario"
sites = "one.csv"
[medium]
density = 2.7
shear_velocity = 3.5
q0 = 100.0
q_exponent = 0.7
[[area]]
start_longitude = 135.04
start_latitude = 35.01
start_depth = 12.0
length = 16.0
width = 10.0
start_along_strike = 4.0
start_up_dip = 3.0
strike = 40.0
dip = 80.0
moment = 4.0e25
rupture_velocity = 2.8
rise_time = 1.0
start_time = 0.0
elements_along_strike = 2
elements_along_dip = 2
superposition = 1
[output]
formats = ["velmo", "sac"]
report = true
)";

#define IMPORT_RECORDS                                                                  \
  "velmo import-records --format mseed --units cm/s2 --inventory ex/stations.xml "       \
  "--title 'SITE 1' --title 'SITE 2' --ihd2 1,2 --ihd4 1 -o obs.dat "                 \
  "ex/observed/EX.S01..HNX.mseed ex/observed/EX.S02..HNX.mseed"
#define RUN "velmo run ex/tiny.toml --out r"
#define REPORT "velmo report r/records.dat --out rep"
#define EXPORT "velmo export-records --format sac -o exp r/records.dat"
#define LEGACY "velmo scenario-from-legacy ex/scenario.par --dir ex -o legacy.toml"
#define VARY "velmo vary ex/tiny.toml -o var --rise-time 0.8:1.2:2"

const Case kCases[] = {
    {"run_new", "", RUN, "r"},
    {"run_over", RUN, RUN, "r"},
    {"import_records", "", IMPORT_RECORDS, "obs.dat"},
    {"import_amplification", "",
     "velmo import-amplification --title A --title B -o amp.dat ex/amplification/site01.csv "
     "ex/amplification/site02.csv",
     "amp.dat"},
    {"export_new", RUN, EXPORT, "exp"},
    // Over an earlier export of other bytes under the same names (another start time).
    {"export_over", RUN " && " EXPORT " --start 2020-01-01T00:00:00Z", EXPORT, "exp"},
    {"report_new", RUN, REPORT, "rep"},
    {"report_over", RUN " && " REPORT, REPORT, "rep"},
    {"scenario_from_legacy", "", LEGACY, "legacy.toml"},
    {"vary", "", VARY, "var"},
    {"batch_summarize", VARY " && velmo batch run var --engine parallel --out study",
     "velmo batch summarize study --out sum", "sum"},
};

// What is wrong with the outcome of one injected fault; empty where it was survived.
std::string judge(const Outcome& out, const Tree& after, const Tree& before, const Tree& good,
                  const fs::path& work, const Case& c, bool signal, int error) {
  if (has_temporary(after)) return "a temporary file or directory was left";
  const bool unchanged = after == before;
  const bool complete = subtree(after, c.output) == subtree(good, c.output);
  const std::string lines = ::testing::PrintToString(out.error_lines);
  if (signal) {
    if (out.status == 0 && complete) return "";
    if (out.status != 143) return "status " + std::to_string(out.status) + ", " + lines;
    if (!unchanged && !complete) return "the tree changed";
    if (out.error_lines.size() != 1 || out.error_lines[0].find("interrupted") == std::string::npos)
      return "not one line saying interrupted: " + lines;
    return "";
  }
  if (out.status != 2) return "status " + std::to_string(out.status) + ", " + lines;
  const bool earlier = !subtree(before, c.output).empty();
  const bool kept_with_failures = !earlier && read_text(work / c.output / "run.json")
                                                      .find("\"finished with failed outputs\"") !=
                                                  std::string::npos;
  if (!unchanged && !complete && !kept_with_failures) return "the tree changed";
  if (out.error_lines.size() != 1 || out.error_lines[0].find(std::strerror(error)) == std::string::npos)
    return "not one line with the system's error text: " + lines;
  return "";
}

class FaultSweep : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/velmo-sweep-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    root_ = templ;
    base_ = root_ / "base";
    fs::create_directories(base_);
    fs::copy(fs::path(VELMO_SOURCE_DIR) / "examples", base_ / "ex", fs::copy_options::recursive);
    write_text(base_ / "ex/tiny.toml", kTinyScenario);
    std::istringstream stations(read_text(base_ / "ex/stations.csv"));
    std::string one, line;
    // The header and the first site of the example's table (comment lines skipped).
    for (int rows = 0; rows < 2 && std::getline(stations, line);) {
      if (line.starts_with("#")) continue;
      one += line + "\n";
      ++rows;
    }
    write_text(base_ / "ex/one.csv", one);
    const std::string setup = GetParam().setup;
    if (!setup.empty()) {
      ASSERT_EQ(run_in(base_, setup, "").status, 0) << setup;
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  // A fresh copy of the starting tree.
  fs::path fresh() {
    const fs::path work = root_ / "work";
    fs::remove_all(work);
    fs::copy(base_, work, fs::copy_options::recursive);
    return work;
  }

  fs::path root_, base_;
};

std::vector<long> points_to_try(long count) {
  std::vector<long> ks;
  const bool full = std::getenv("VELMO_SWEEP_FULL") != nullptr;
  const long step = full || count <= 24 ? 1 : (count + 23) / 24;
  for (long k = 1; k <= count; k += step) ks.push_back(k);
  for (long k = std::max(1L, count - 2); k <= count; ++k)
    if (ks.back() < k) ks.push_back(k);
  return ks;
}

TEST_P(FaultSweep, EveryPointFailsCleanly) {
  const Case& c = GetParam();
  fs::path work = fresh();
  const Tree before = snapshot(work);
  const fs::path count_file = root_ / "count.txt";
  ASSERT_EQ(run_in(work, c.command, "VELMO_FAULT_COUNT=" + count_file.string()).status, 0);
  const Tree good = snapshot(work);
  const long count = std::stol(read_text(count_file));
  ASSERT_GT(count, 0);

  const std::vector<long> ks = points_to_try(count);
  std::vector<std::string> problems;
  for (long k : ks) {
    for (bool signal : {false, true}) {
      work = fresh();
      const int error = k % 2 ? EIO : ENOSPC;
      const std::string env = "VELMO_FAULT_AT=" + std::to_string(k) +
                              (signal ? " VELMO_FAULT_SIGNAL=1"
                                      : std::string(" VELMO_FAULT_ERRNO=") + (error == EIO ? "EIO" : "ENOSPC"));
      const Outcome out = run_in(work, c.command, env);
      const std::string problem = judge(out, snapshot(work), before, good, work, c, signal, error);
      if (!problem.empty())
        problems.push_back("point " + std::to_string(k) + (signal ? " (SIGTERM)" : error == EIO ? " (EIO)" : " (ENOSPC)") +
                           ": " + problem);
    }
  }
  std::string all;
  for (const std::string& p : problems) all += "\n  " + p;
  EXPECT_TRUE(problems.empty()) << c.name << ": " << problems.size() << " of " << 2 * ks.size()
                                << " injected faults not survived (of " << count << " points):" << all;
  RecordProperty("fault_points", std::to_string(count));
  RecordProperty("points_tried", std::to_string(ks.size()));
  if (std::getenv("VELMO_SWEEP_FULL"))
    std::cout << c.name << ": " << ks.size() << " of " << count << " fault points tried\n";
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultSweep, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// `velmo run … | head -c 0`: the run's standard output is closed before it prints its
// results. The run is complete, its paths cannot be said: status 2, one line naming
// standard output and the system's error text, nothing temporary left.
class ClosedOutput : public FaultSweep {};

TEST_P(ClosedOutput, RunIsCompleteAndSaysItCannotPrint) {
  const Case& c = GetParam();
  fs::path work = fresh();
  ASSERT_EQ(run_in(work, c.command, "").status, 0);
  const Tree good = snapshot(work);
  work = fresh();
  const Outcome out = run_in(work, std::string("{ ") + c.command + "; echo $? >status; } | head -c 0", "");
  const Tree after = snapshot(work);
  EXPECT_EQ(read_text(work / "status"), "2\n");
  ASSERT_EQ(out.error_lines.size(), 1u) << ::testing::PrintToString(out.error_lines);
  EXPECT_NE(out.error_lines[0].find("standard output: " + std::string(std::strerror(EPIPE))),
            std::string::npos)
      << out.error_lines[0];
  EXPECT_FALSE(has_temporary(after));
  EXPECT_EQ(subtree(after, c.output), subtree(good, c.output));
}

INSTANTIATE_TEST_SUITE_P(Commands, ClosedOutput, ::testing::Values(kCases[0], kCases[1]),
                         [](const auto& info) { return std::string(info.param.name); });

// The lock file beside an output: ".NAME.velmo-lock" in its folder.
fs::path lock_of(const fs::path& work, const std::string& output) {
  const fs::path o = work / output;
  return o.parent_path() / ("." + o.filename().string() + ".velmo-lock");
}

// A lock file planted by someone else as a link to a file of the user's (in a folder
// others may write), or held by another writer: refused, one line, nothing touched.
class PlantedLock : public FaultSweep {};

TEST_P(PlantedLock, IsRefusedWithTheLinkedFileAndTheTreeUntouched) {
  const Case& c = GetParam();
  const struct {
    const char* kind;
    const char* said;
  } plants[] = {{"symbolic link", "is a symbolic link, not velmo's lock file; nothing written"},
                {"hard link", "has another name (a hard link), not velmo's lock file"},
                {"held", "being written by another velmo"}};
  for (const auto& plant : plants) {
    SCOPED_TRACE(plant.kind);
    const fs::path work = fresh();
    write_text(work / "victim", "precious\n");
    const fs::path lock = lock_of(work, c.output);
    int held = -1;
    if (plant.kind == std::string("symbolic link")) fs::create_symlink(work / "victim", lock);
    if (plant.kind == std::string("hard link")) fs::create_hard_link(work / "victim", lock);
    if (plant.kind == std::string("held")) {
      held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(held, 0);
      ASSERT_EQ(::flock(held, LOCK_EX), 0);
    }
    const Tree before = snapshot(work);
    const Outcome out = run_in(work, c.command, "");
    EXPECT_EQ(out.status, 1);
    ASSERT_EQ(out.error_lines.size(), 1u) << ::testing::PrintToString(out.error_lines);
    EXPECT_NE(out.error_lines[0].find(plant.said), std::string::npos) << out.error_lines[0];
    EXPECT_TRUE(snapshot(work) == before) << "the tree changed";
    EXPECT_EQ(read_text(work / "victim"), "precious\n");
    if (held >= 0) ::close(held);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, PlantedLock, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A full disk at each file of the exports of a re-run: status 2, one line naming the
// file (never the temporary folder) and the system's text, the earlier run whole.
class FullDiskOnARerun : public FaultSweep {};

TEST_P(FullDiskOnARerun, KeepsTheEarlierRunWhole) {
  const Case& c = GetParam();
  fs::path work = fresh();
  const fs::path trace = root_ / "trace.txt";
  ASSERT_EQ(run_in(work, std::string(c.command) + " 2>'" + trace.string() + "'", "VELMO_FAULT_TRACE=1")
                .status,
            0);
  std::vector<long> points;  // the writes of the exports
  std::istringstream lines(read_text(trace));
  for (std::string l; std::getline(lines, l);)
    if (l.starts_with("fault point ") && l.find(".exports.velmo-tmp-") != std::string::npos &&
        l.find(": write ") != std::string::npos)
      points.push_back(std::stol(l.substr(12)));
  ASSERT_FALSE(points.empty()) << "no export seen in the trace";
  for (long k : {points.front(), points.back()}) {
    SCOPED_TRACE(k);
    work = fresh();
    const Tree before = snapshot(work);
    const Outcome out =
        run_in(work, c.command, "VELMO_FAULT_AT=" + std::to_string(k) + " VELMO_FAULT_ERRNO=ENOSPC");
    EXPECT_EQ(out.status, 2);
    ASSERT_EQ(out.error_lines.size(), 1u) << ::testing::PrintToString(out.error_lines);
    const std::string& line = out.error_lines[0];
    EXPECT_NE(line.find(std::strerror(ENOSPC)), std::string::npos) << line;
    EXPECT_NE(line.find("r/exports/"), std::string::npos) << line;
    EXPECT_EQ(line.find("velmo-tmp"), std::string::npos) << line;
    EXPECT_NE(line.find("the earlier run in r is kept as it was"), std::string::npos) << line;
    EXPECT_TRUE(snapshot(work) == before) << "the tree changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, FullDiskOnARerun, ::testing::Values(kCases[1]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
