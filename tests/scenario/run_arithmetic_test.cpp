// velmo run's arithmetic: exact unless asked, [output] arithmetic and --arithmetic (which
// wins), run.json and the report saying which ran, refusals of another name, and the
// fast arithmetic's PGA, PGV and PSA within 1e-7 of the exact run's.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "scenario/run_scenario.h"
#include "tests/scenario/legacy_set.h"
#include "tool/arithmetic_mode.h"
#include "tool/csv_rows.h"
#include "tool/tool_error.h"
#include "tool/run_json.h"

namespace velmo {
namespace {

using test_support::ScratchDir;
namespace fs = std::filesystem;

// The bundled example, copied, writing only records.dat (no exports), with `output`
// added to its [output] table.
std::string write_example(const ScratchDir& dir, const std::string& output = "") {
  fs::copy(fs::path(VELMO_SOURCE_DIR) / "examples", dir.path("ex"), fs::copy_options::recursive);
  std::string toml = dir.read("ex/scenario.toml");
  const auto at = toml.find("formats = [");
  toml.replace(at, toml.find('\n', at) - at, "formats = [\"velmo\"]\n" + output);
  dir.write("ex/scenario.toml", toml);
  return dir.path("ex/scenario.toml").string();
}

test_support::ScenarioRun run(const std::string& scenario, const std::string& out,
                              const std::string& arithmetic = "", const std::string& keep = "") {
  RunOptions o;
  o.scenario = scenario;
  o.out = out;
  o.threads = 3;
  o.arithmetic = arithmetic;
  o.keep = keep;
  std::ostringstream so, se;
  test_support::ScenarioRun r;
  r.status = run_scenario(o, so, se, false);
  r.out = so.str();
  r.err = se.str();
  return r;
}

TEST(RunArithmetic, ExactUnlessAskedAndTheOptionWins) {
  ScratchDir dir;
  const std::string plain = write_example(dir);
  ASSERT_EQ(run(plain, dir.path("default").string()).status, 0);
  ASSERT_EQ(run(plain, dir.path("exact").string(), "exact").status, 0);
  EXPECT_EQ(read_run_json_file(dir.path("default/run.json").string()).arithmetic, "exact");
  EXPECT_EQ(dir.read("exact/records.dat"), dir.read("default/records.dat"));
  EXPECT_NE(dir.read("default/report/index.html").find("; exact arithmetic.</p>"),
            std::string::npos);

  ScratchDir fast_dir;
  const std::string fast = write_example(fast_dir, "arithmetic = \"fast\"");
  ASSERT_EQ(run(fast, fast_dir.path("fast").string()).status, 0);
  EXPECT_EQ(read_run_json_file(fast_dir.path("fast/run.json").string()).arithmetic, "fast");
  EXPECT_NE(fast_dir.read("fast/records.dat"), dir.read("default/records.dat"));
  EXPECT_NE(fast_dir.read("fast/report/index.html").find("fast arithmetic"), std::string::npos);
  ASSERT_EQ(run(fast, fast_dir.path("exact").string(), "exact").status, 0);
  EXPECT_EQ(fast_dir.read("exact/records.dat"), dir.read("default/records.dat"));
  EXPECT_EQ(read_run_json_file(fast_dir.path("exact/run.json").string()).arithmetic, "exact");
}

TEST(RunArithmetic, AnotherNameIsRefusedWithItsLine) {
  ScratchDir dir;
  const std::string scenario = write_example(dir, "arithmetic = \"quick\"");
  const auto r = run(scenario, dir.path("out").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("output.arithmetic"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("quick"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.exists("out"));
  try {
    arithmetic_mode("--arithmetic", "quick");
    ADD_FAILURE() << "--arithmetic quick accepted";
  } catch (const ToolError& e) {
    EXPECT_EQ(std::string(e.what()), "--arithmetic: expected exact or fast, got \"quick\"");
    EXPECT_EQ(e.status(), 1);
  }
}

// Every number of measures.csv (PGA, PGV, PSA at each period, per record) of the fast
// run within 1e-7 of the exact run's, relative.
TEST(RunArithmetic, FastMeasuresWithinOneInTenMillionOfTheExactOnes) {
  ScratchDir dir;
  const std::string scenario = write_example(dir);
  ASSERT_EQ(run(scenario, dir.path("exact").string(), "exact", "measures").status, 0);
  ASSERT_EQ(run(scenario, dir.path("fast").string(), "fast", "measures").status, 0);
  std::istringstream want(dir.read("exact/measures.csv")), got(dir.read("fast/measures.csv"));
  std::string a, b;
  int numbers = 0;
  while (std::getline(want, a)) {
    ASSERT_TRUE(std::getline(got, b));
    const std::vector<std::string> wa = csv_fields(a, ','), gb = csv_fields(b, ',');
    ASSERT_EQ(wa.size(), gb.size()) << a;
    for (std::size_t i = 0; i < wa.size(); ++i) {
      char* end = nullptr;
      const double x = std::strtod(wa[i].c_str(), &end);
      if (wa[i].empty() || *end != '\0') {  // a name or header: the same text
        EXPECT_EQ(wa[i], gb[i]);
        continue;
      }
      const double y = std::stod(gb[i]);
      EXPECT_LE(std::fabs(x - y), 1e-7 * std::fabs(x)) << a << " / " << b;
      ++numbers;
    }
  }
  EXPECT_FALSE(std::getline(got, b));
  EXPECT_GT(numbers, 8 * 3);  // PGA, PGV and PSA of every site at least
}

}  // namespace
}  // namespace velmo
