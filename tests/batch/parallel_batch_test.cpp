// A batch of about twenty small scenarios through GNU parallel with the built
// velmo: one forced failure, --resume, and the summary against the runs' figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "batch/process.h"
#include "batch/summarize.h"
#include "tests/batch/batch_fixture.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::have_parallel;
using test_support::read_file;
using test_support::TempDir;
using test_support::velmo_command;
using test_support::write_file;

std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> row;
    std::string field;
    std::istringstream l(line);
    while (std::getline(l, field, ',')) row.push_back(field);
    if (!line.empty() && line.back() == ',') row.push_back("");
    rows.push_back(row);
  }
  return rows;
}

// The rows of the job log (after its header): the runs of the last attempt.
int joblog_rows(const fs::path& out) {
  std::istringstream in(read_file(out / ".batch" / "joblog"));
  std::string line;
  int n = -1;
  while (std::getline(in, line)) ++n;
  return n;
}

TEST(ParallelBatch, FailureResumeAndSummary) {
  if (!have_parallel()) GTEST_SKIP() << "GNU parallel is not installed";
  TempDir tmp;
  write_file(tmp.path() / "base.toml", test_support::tiny_scenario(2));
  const std::string dir = tmp / "scenarios", out = tmp / "out";
  ProcessResult r = velmo_command({"vary", tmp / "base.toml", "-o", dir, "--start-random", "19",
                                   "--rise-time", "0.5:1.5", "--seed", "3"});
  ASSERT_EQ(r.status, 0) << r.output;
  write_file(fs::path(dir) / "broken.toml", test_support::tiny_scenario(2, true));

  r = velmo_command({"batch", "run", dir, "--engine", "parallel", "--out", out, "--jobs", "4"});
  EXPECT_EQ(r.status, 1) << r.output;
  // The run's first problem, with its name, not only the count of them.
  const std::size_t failed = r.output.find("velmo batch: broken: failed: velmo run exited with status 1: ");
  ASSERT_NE(failed, std::string::npos) << r.output;
  const std::string line = r.output.substr(failed, r.output.find('\n', failed) - failed);
  EXPECT_NE(line.find("broken.toml:"), std::string::npos) << line;
  EXPECT_NE(line.find("rupture_velocity"), std::string::npos) << line;
  EXPECT_NE(r.output.find("velmo batch: 19 of 20 runs finished in " + out + "\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(read_file(fs::path(out) / "broken" / "error.txt").find("rupture_velocity"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(fs::path(out) / "base-019" / "records.dat"));

  // The summary of what is there names the failure.
  r = velmo_command({"batch", "summarize", out});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("velmo batch summarize: broken: failed: "), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("19 runs finished, 1 not"), std::string::npos) << r.output;

  // Mended and resumed: only the failed run runs again.
  write_file(fs::path(dir) / "broken.toml", test_support::tiny_scenario(2));
  const auto kept = fs::last_write_time(fs::path(out) / "base-001" / "run.json");
  r = velmo_command(
      {"batch", "run", dir, "--engine", "parallel", "--out", out, "--jobs", "4", "--resume"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("velmo batch: 20 of 20 runs finished"), std::string::npos) << r.output;
  EXPECT_EQ(joblog_rows(out), 1);  // this attempt's log: the broken run alone
  EXPECT_EQ(fs::last_write_time(fs::path(out) / "base-001" / "run.json"), kept);
  EXPECT_FALSE(fs::exists(fs::path(out) / "broken" / "error.txt"));

  // The varied values fit the fixed columns: the console program reproduces a run
  // from its legacy/ files, byte for byte.
  const fs::path legacy = fs::path(out) / "base-007" / "legacy";
  ASSERT_TRUE(fs::exists(legacy / "answers.txt"));
  ProcessOptions console;
  console.directory = legacy.string();
  console.capture = console.capture_error = true;
  console.null_input = false;
  {
    const std::string answers = (legacy / "answers.txt").string();
    const ProcessResult c =
        run_process({"sh", "-c", "exec \"$0\" < \"$1\"", VELMO_BINARY, answers}, console);
    ASSERT_EQ(c.status, 0) << c.output;
    EXPECT_EQ(read_file(legacy / "records.dat"),
              read_file(fs::path(out) / "base-007" / "records.dat"));
  }

  r = velmo_command({"batch", "summarize", out});
  ASSERT_EQ(r.status, 0) << r.output;
  const fs::path summary = fs::path(out) / "summary";
  EXPECT_NE(read_file(summary / "index.html").find("<svg"), std::string::npos);

  // Per-run PGA against what velmo run itself wrote into each run.json.
  std::map<std::string, std::vector<double>> pga;  // site → per-run values
  std::map<std::pair<std::string, std::string>, std::vector<double>> values;
  for (const auto& row : csv_rows(read_file(summary / "values.csv"))) {
    ASSERT_EQ(row.size(), 5u);
    values[{row[1], row[2] + "@" + row[3]}].push_back(std::stod(row[4]));
    if (row[2] != "pga") continue;
    const nlohmann::json j = nlohmann::json::parse(read_file(fs::path(out) / row[0] / "run.json"));
    const double written = j["sites"][row[1] == "S1" ? 0 : 1]["pga_cm_s2"].get<double>();
    EXPECT_NEAR(std::stod(row[4]), written, 1e-7 * written) << row[0] << " " << row[1];
    pga[row[1]].push_back(std::stod(row[4]));
  }
  ASSERT_EQ(pga["S1"].size(), 20u);
  ASSERT_EQ(pga["S2"].size(), 20u);

  // The summary's median is that of the twenty values; the spread brackets it.
  int rows = 0;
  for (const auto& row : csv_rows(read_file(summary / "summary.csv"))) {
    ASSERT_EQ(row.size(), 10u);  // and the three models' medians
    ++rows;
    EXPECT_EQ(row[3], "20");
    std::vector<double> v = values[{row[0], row[1] + "@" + row[2]}];
    ASSERT_EQ(v.size(), 20u) << row[0] << row[1] << row[2];
    std::sort(v.begin(), v.end());
    const double median = (v[9] + v[10]) / 2, p16 = std::stod(row[5]), p84 = std::stod(row[6]);
    EXPECT_NEAR(std::stod(row[4]), median, 1e-12 * median) << row[0] << row[1] << row[2];
    EXPECT_LE(v[3], p16);
    EXPECT_LE(p16, std::stod(row[4]));
    EXPECT_LE(std::stod(row[4]), p84);
    EXPECT_LE(p84, v[16]);
    if (row[1] != "psa") {
      EXPECT_EQ(row[2], "");
    }
  }
  EXPECT_EQ(rows, 2 * 23);  // two sites: PGA, PGV and the report's 21 periods

  // A batch by hand: a run whose site has two components, base-001's first record
  // and the same record with every sample 0; a failed run; one that never ran.
  // A record is a header of 8 lines, then its samples 5 to a line (F15.8).
  const fs::path other = tmp.path() / "other";
  {
    std::istringstream in(read_file(fs::path(out) / "base-001" / "records.dat"));
    std::string first, zero, line;
    for (int n = 0; n < 8 + 32768 / 5 + 1 && std::getline(in, line); ++n) {
      first += line + "\n";
      if (n < 8) {
        zero += line + "\n";
      } else {
        std::string zeros;
        for (std::size_t f = 0; f < line.size() / 15; ++f) zeros += "     0.00000000";
        zero += zeros + "\r\n";
      }
    }
    write_file(other / "pair" / "records.dat", first + zero);
  }
  write_file(other / "pair" / "run.json",
             R"({"status": "finished", "records": "records.dat",
                 "sites": [{"name": "P", "distance_km": 7.5, "components": 2}]})");
  write_file(other / "bad" / "error.txt", "velmo run exited with status 2: disk full\n");
  write_file(other / ".batch" / "scenarios.txt", "/x/bad.toml\n/x/never.toml\n/x/pair.toml\n");
  r = velmo_command({"batch", "summarize", other.string(), "--out", tmp / "pair-summary"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output,
            "velmo batch summarize: bad: failed: velmo run exited with status 2: disk full\n"
            "velmo batch summarize: never: missing\n"
            "velmo batch summarize: 1 runs finished, 2 not; " +
                tmp / "pair-summary/index.html\n");
  EXPECT_NE(read_file(tmp.path() / "pair-summary" / "index.html")
                .find("<p class=\"meta\">Arithmetic of the finished runs: exact 1.</p>"),
            std::string::npos);
  EXPECT_EQ(read_file(tmp.path() / "pair-summary" / "runs.csv"),
            "run,status,detail\nbad,failed,velmo run exited with status 2: disk full\n"
            "never,missing,\npair,finished,\n");
  const auto pair_rows = csv_rows(read_file(tmp.path() / "pair-summary" / "summary.csv"));
  ASSERT_EQ(pair_rows.size(), 23u);
  // Components a and 0: rotated by θ they give a·cos θ, so RotD50 of PGA is PGA
  // times the median of |cos θ| over θ = 0°, 1°, …, 179° (the geometric mean would be 0).
  std::vector<double> factor;
  for (int deg = 0; deg < 180; ++deg)
    factor.push_back(std::abs(std::cos(deg * std::acos(-1.0) / 180.0)));
  std::sort(factor.begin(), factor.end());
  const double s1 = values[{"S1", "pga@"}][0];  // values.csv lists base-001 first
  EXPECT_EQ(pair_rows[0][1], "pga");
  EXPECT_NEAR(std::stod(pair_rows[0][4]), s1 * (factor[89] + factor[90]) / 2, 0.01 * s1);
}

}  // namespace
}  // namespace velmo
