#include "report/report_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/report/report_fixture.h"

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

std::vector<std::string> csv_rows(const std::string& path) {
  std::vector<std::string> rows;
  std::istringstream in(testing_fixture::read_file(path));
  for (std::string l; std::getline(in, l);) rows.push_back(l);
  return rows;
}

double field(const std::string& row, std::size_t index) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < index; ++i) at = row.find(',', at) + 1;
  return std::stod(row.substr(at));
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
  const std::vector<std::string> rows = csv_rows((report / "summary.csv").string());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].substr(0, 11), "1,\"SITE A\",");
  EXPECT_NEAR(field(rows[1], 2), 100.0, 1e-3);  // PGA, sampled at 0.01 s (to 6 digits)
  EXPECT_NEAR(field(rows[2], 2), 40.0, 1e-3);
  // PGV = AT/2π, less the trapezoidal rule's 0.03 % at 100 samples a cycle.
  EXPECT_NEAR(field(rows[1], 4), 100.0 / (2.0 * std::numbers::pi), 0.02);
  // PSA at the sine's own period: A/(2ζ) = 1000 cm/s² at 5 % damping.
  EXPECT_NEAR(field(rows[1], 11 + 7), 1000.0, 5.0);  // the column of T = 1 s
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"run.out", "run.out.report"}));
}

TEST_F(ReportMain, SitesAndDampingOptions) {
  const Outcome r = run({outfile, "--sites", "2", "--damping=2", "--out", dir / "two"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = csv_rows(dir / "two/summary.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].substr(0, 2), "2,");
  EXPECT_EQ(field(rows[1], 10), 2.0);
  EXPECT_NEAR(field(rows[1], 11 + 3), 40.0 / (2.0 * 0.02), 10.0);  // T = 0.2 s: 1000 cm/s²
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

// A previous report is replaced whole; a directory that is not a report, or a
// file, is refused and left as it was.
TEST_F(ReportMain, ReplacesOnlyAPreviousReport) {
  const std::string target = dir / "rep";
  ASSERT_EQ(run({outfile, "--out", target}).status, 0);
  testing_fixture::write_file(target + "/stale.txt", "old");
  ASSERT_EQ(run({outfile, "--out", target, "--sites", "1"}).status, 0);
  EXPECT_FALSE(fs::exists(target + "/stale.txt"));
  EXPECT_EQ(csv_rows(target + "/summary.csv").size(), 2u);

  fs::create_directory(dir / "notes");
  testing_fixture::write_file(dir / "notes/keep.txt", "mine");
  Outcome r = run({outfile, "--out", dir / "notes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "velmo-report: " + (dir / "notes") +
                       ": exists and holds no previous report; not replacing it\n");
  EXPECT_EQ(entries(dir.path() / "notes"), (std::vector<std::string>{"keep.txt"}));

  r = run({outfile, "--out", outfile});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "velmo-report: " + outfile + ": exists and is not a directory\n");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"notes", "rep", "run.out"}));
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
