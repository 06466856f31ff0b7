#include "report/report_main.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "report/report_fixture.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using testing_fixture::FixtureRecord;
using testing_fixture::TempDir;

struct Outcome {
  int status;
  std::string out, err;
};

Outcome run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = run_velmo_report(args, out, err);
  return {status, out.str(), err.str()};
}

using Csv = std::vector<std::map<std::string, std::string>>;

// A numeric field of a CSV row (NaN when empty or absent).
double number(const std::map<std::string, std::string>& row, const std::string& column) {
  const auto it = row.find(column);
  return it == row.end() || it->second.empty() ? std::nan("") : std::stod(it->second);
}

// The entries of a directory, sorted (to see that nothing was left behind).
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class ReportMain : public ::testing::Test {
 protected:
  TempDir dir;
  std::string outfile = dir / "run.out";
  void SetUp() override {
    // Two velmo records: 100 cm/s² at 1 s, 40 cm/s² at 0.2 s.
    testing_fixture::write_output_file(
        outfile, {{"SITE A", testing_fixture::sine_wave(100.0, 1.0, DT, 32768)},
                  {"SITE B", testing_fixture::sine_wave(40.0, 0.2, DT, 32768)}});
  }
};

// The default report: OUTFILE.report, the path of its index.html on stdout, one
// summary row per record with the closed-form peaks.
TEST_F(ReportMain, WritesTheReportBesideTheFile) {
  const Outcome r = run({outfile});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const fs::path report = outfile + ".report";
  EXPECT_EQ(r.out, (fs::absolute(report) / "index.html").string() + "\n");
  EXPECT_TRUE(fs::is_regular_file(report / "index.html"));
  EXPECT_TRUE(fs::is_regular_file(report / "figures" / "record02_psa.svg"));
  EXPECT_TRUE(fs::is_regular_file(report / "figures" / "all_psa.svg"));
  const Csv rows = testing_fixture::read_csv((report / "summary.csv").string());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("record"), "1");
  EXPECT_EQ(rows[0].at("title"), "SITE A");
  EXPECT_EQ(rows[0].at("measure"), "record");
  EXPECT_EQ(rows[0].count("#fields"), 0u);
  EXPECT_NEAR(number(rows[0], "pga_cm_s2"), 100.0, 1e-3);  // sampled at 0.01 s (to 6 digits)
  EXPECT_NEAR(number(rows[1], "pga_cm_s2"), 40.0, 1e-3);
  // PGV = AT/2π, less the trapezoidal rule's 0.03 % at 100 samples a cycle.
  EXPECT_NEAR(number(rows[0], "pgv_cm_s"), 100.0 / (2.0 * std::numbers::pi), 0.02);
  // PSA at the sine's own period: A/(2ζ) = 1000 cm/s² at 5 % damping.
  EXPECT_NEAR(number(rows[0], "psa_1s_cm_s2"), 1000.0, 5.0);
  // The default periods are the models set; 0.01 to 0.03 s have fewer than 4 samples.
  EXPECT_TRUE(rows[0].count("psa_0.075s_cm_s2") && rows[0].count("psa_10s_cm_s2"));
  EXPECT_EQ(rows[0].at("unresolved_periods_s"), "0.01 0.02 0.03");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"run.out", "run.out.report"}));
}

TEST_F(ReportMain, SitesAndDampingOptions) {
  const Outcome r = run({outfile, "--sites", "2", "--damping=2", "--out", dir / "two"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Csv rows = testing_fixture::read_csv(dir / "two/summary.csv");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("record"), "2");
  EXPECT_EQ(number(rows[0], "damping_pct"), 2.0);
  EXPECT_NEAR(number(rows[0], "psa_0.2s_cm_s2"), 40.0 / (2.0 * 0.02), 10.0);  // 1000 cm/s²
  EXPECT_FALSE(fs::exists(dir / "two/figures/record01_acceleration.svg"));
  EXPECT_TRUE(fs::exists(dir / "two/figures/record02_acceleration.svg"));
}

// Bad input: one line naming file and line, status 1, and no report at all.
TEST_F(ReportMain, BadInputLeavesNoReport) {
  std::string text = testing_fixture::read_file(outfile);
  const std::size_t line10 = [&] {
    std::size_t at = 0;
    for (int i = 0; i < 9; ++i) at = text.find('\n', at) + 1;
    return at;
  }();
  text.replace(line10 + 20, 3, "x.y");
  testing_fixture::write_file(outfile, text);
  const Outcome r = run({outfile});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("velmo-report: " + outfile + ":10: record 1: sample does not convert", 0),
            0u)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"run.out"}));
}

// Everything under a directory, links not followed: relative path → content
// (files), "<dir>" or "-> TARGET" (links).
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = it->path().lexically_relative(root).generic_string();
    if (it->is_symlink())
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      out[rel] = "<dir>";
    else
      out[rel] = testing_fixture::read_file(it->path().string());
  }
  return out;
}

// --out targets: what is replaced, and what is refused with one line naming the
// directory and left exactly as it was (and the link's target too).
TEST_F(ReportMain, OutReplacesOnlyAnUnchangedMarkedReport) {
  struct Case {
    const char* name;
    std::function<std::string()> prepare;  // makes the target, returns the --out value
    const char* refusal;                   // empty: the report is written there
  };
  const std::string target = dir / "site";
  const auto previous_report = [&] {
    const Outcome r = run({outfile, "--out", target});
    EXPECT_EQ(r.status, 0) << r.err;
  };
  const Case cases[] = {
      {"missing directory", [&] { return target; }, ""},
      {"empty directory",
       [&] {
         fs::create_directory(target);
         return target;
       },
       ""},
      {"marked previous report",
       [&] {
         previous_report();
         return target;
       },
       ""},
      {"marked report with a foreign file",
       [&] {
         previous_report();
         testing_fixture::write_file(target + "/figures/notes.txt", "keep");
         return target;
       },
       ": holds figures/notes.txt, which velmo-report did not write; not replacing it"},
      {"marked report with an edited file",
       [&] {
         previous_report();
         testing_fixture::write_file(target + "/index.html", "<html>my edits</html>");
         return target;
       },
       ": holds index.html, changed since velmo-report wrote it; not replacing it"},
      {"unmarked directory with index.html",
       [&] {
         fs::create_directory(target);
         testing_fixture::write_file(target + "/index.html", "<html>");
         testing_fixture::write_file(target + "/notes.txt", "keep");
         return target;
       },
       ": exists and is not a report directory of velmo-report (no .velmo-report); not "
       "replacing it"},
      {"regular file",
       [&] {
         testing_fixture::write_file(target, "keep");
         return target;
       },
       ": exists and is not a directory; not replacing it"},
      {"symbolic link to a marked report",
       [&] {
         const Outcome r = run({outfile, "--out", dir / "real"});
         EXPECT_EQ(r.status, 0) << r.err;
         fs::create_directory_symlink("real", target);
         return target;
       },
       ": is a symbolic link; not replacing it"},
      {"symbolic link given with a slash",
       [&] {
         fs::create_directory(dir / "real");
         fs::create_directory_symlink("real", target);
         return target + "/";
       },
       ": is a symbolic link; not replacing it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    for (const char* name : {"site", "real"}) fs::remove_all(dir.path() / name, ec);
    const std::string out = c.prepare();
    const auto before = snapshot(dir.path());
    // Records 1 only, so that a replaced report differs from the previous one.
    const Outcome r = run({outfile, "--out", out, "--sites", "1"});
    if (*c.refusal == '\0') {
      ASSERT_EQ(r.status, 0) << r.err;
      const auto report = snapshot(target);
      EXPECT_EQ(report.count("figures/record02_psa.svg"), 0u);
      EXPECT_EQ(report.count("figures/record01_psa.svg"), 1u);
      const std::string marker = testing_fixture::read_file(target + "/.velmo-report");
      EXPECT_EQ(
          marker.rfind(
              "velmo-report report directory\ninput: " + fs::absolute(outfile).string() + "\n", 0),
          0u)
          << marker;
      // Every file of the report is listed in its marker, and nothing else is there.
      for (const auto& [name, content] : report) {
        if (content != "<dir>" && name != ".velmo-report") {
          EXPECT_NE(marker.find(" " + name + "\n"), std::string::npos) << name;
        }
      }
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "velmo-report: " + target + c.refusal + "\n");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(snapshot(dir.path()), before);
    }
  }
}

// The program's one line of output on a device that is full and on a pipe
// nobody reads: a diagnostic naming standard output, status 2, the report whole.
TEST_F(ReportMain, StandardOutputThatCannotBeWrittenIsAFailure) {
  struct Case {
    const char* name;
    bool pipe;
    const char* error;
  };
  for (const Case c : {Case{"/dev/full", false, "No space left on device"},
                       Case{"closed pipe", true, "Broken pipe"}}) {
    SCOPED_TRACE(c.name);
    int fd = -1;
    if (c.pipe) {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      ::close(ends[0]);
      fd = ends[1];
    } else {
      fd = ::open("/dev/full", O_WRONLY);
      ASSERT_GE(fd, 0);
    }
    const std::string report = dir / "rep";
    const std::string err_file = dir / "err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawnattr_t attr;  // the child starts with SIGPIPE's default action
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> args = {VELMO_REPORT_BINARY, outfile, "--out", report};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, VELMO_REPORT_BINARY, &actions, &attr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fd);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(testing_fixture::read_file(err_file),
              std::string("velmo-report: standard output: ") + c.error + "\n");
    EXPECT_EQ(testing_fixture::read_csv(report + "/summary.csv").size(), 2u);
    EXPECT_TRUE(fs::is_regular_file(report + "/index.html"));
  }
}

TEST_F(ReportMain, UsageErrorsAreOneLine) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "no OUTFILE given"},
      {{outfile, "--sites", "0"}, "--sites: '0' is not a record number"},
      {{outfile, "--sites", "1,,2"}, "--sites: '' is not a record number"},
      {{outfile, "--sites", "3"}, ": --sites: record 3 does not exist (the file holds 2)"},
      {{outfile, "--damping", "100"}, "--damping: '100' is not a damping"},
      {{outfile, "--damping", "-1"}, "--damping: '-1' is not a damping"},
      {{outfile, "--out"}, "--out needs a value"},
      {{outfile, "--colour", "red"}, "unknown option '--colour'"},
      {{outfile, outfile}, "more than one OUTFILE"},
      {{dir / "missing"}, "missing: cannot open: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("velmo-report: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"run.out"}));
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: velmo-report OUTFILE", 0), 0u);
}

}  // namespace
}  // namespace velmo
