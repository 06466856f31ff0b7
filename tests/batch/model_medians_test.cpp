// velmo batch summarize beside the ground-motion models: each site's model medians
// over the runs, from each run's own source and site metrics.
#include "batch/model_medians.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "batch/commands.h"
#include "gmpe/models.h"
#include "tests/batch/batch_fixture.h"
#include "tool/run_json.h"

namespace velmo {
namespace {

using test_support::read_file;
using test_support::run_quietly;
using test_support::TempDir;
using test_support::velmo_command;
namespace fs = std::filesystem;

double bssa14_pga_cm_s2(const RunJson& run, const RunSite& site) {
  gmpe::Case c;
  c.mw = run.source->mw;
  c.rjb = site.rjb_km;
  c.vs30 = *site.vs30;
  return gmpe::predict(gmpe::Model::Bssa14, c, {gmpe::Imt::Pga, 0.0}).median() *
         gmpe::kStandardGravity;
}

// Two runs of the example, the second with a larger moment of its first area.
TEST(ModelMedians, SummaryHoldsTheMedianOverTheRunsOfEachModelsMedian) {
  TempDir tmp;
  fs::copy(fs::path(VELMO_SOURCE_DIR) / "examples", tmp.path() / "ex", fs::copy_options::recursive);
  std::string toml = read_file(tmp.path() / "ex" / "scenario.toml");
  const auto at = toml.find("formats = [");
  toml.replace(at, toml.find('\n', at) - at, "formats = [\"velmo\"]");
  toml.replace(toml.find("report = true"), 13, "report = false");
  test_support::write_file(tmp.path() / "ex" / "a.toml", toml);
  toml.replace(toml.find("moment = 4.0e25"), 15, "moment = 9.0e25");
  test_support::write_file(tmp.path() / "ex" / "b.toml", toml);
  for (const char* run : {"a", "b"}) {
    const auto r = velmo_command({"run", tmp / ("ex/" + std::string(run) + ".toml"), "--out",
                                  tmp / ("out/" + std::string(run))});
    ASSERT_EQ(r.status, 0) << r.output;
  }
  const auto r = run_quietly([&] { return batch_main({"summarize", tmp / "out"}); });
  ASSERT_EQ(r.status, 0) << r.err;
  const RunJson a = read_run_json_file(tmp / "out/a/run.json");
  const RunJson b = read_run_json_file(tmp / "out/b/run.json");
  ASSERT_NE(a.source->mw, b.source->mw);
  std::istringstream summary(read_file(tmp.path() / "out" / "summary" / "summary.csv"));
  std::string line;
  std::getline(summary, line);
  EXPECT_EQ(line, "site,measure,period_s,runs,median,p16,p84,bssa14_median,zhao2006_median,"
                  "sm99_median");
  int checked = 0;
  while (std::getline(summary, line)) {
    std::vector<std::string> cells;
    std::stringstream l(line);
    for (std::string c; std::getline(l, c, ',');) cells.push_back(c);
    if (line.back() == ',') cells.emplace_back();
    ASSERT_EQ(cells.size(), 10u) << line;
    if (cells[1] == "pgv") {
      EXPECT_TRUE(cells[8].empty()) << line;  // Zhao et al. have no PGV
    }
    if (cells[1] != "pga") continue;
    const std::size_t k = static_cast<std::size_t>(std::stoi(cells[0].substr(4)) - 1);
    const double expected =
        (bssa14_pga_cm_s2(a, a.sites[k]) + bssa14_pga_cm_s2(b, b.sites[k])) / 2;  // two runs
    EXPECT_NEAR(std::stod(cells[7]) / expected, 1.0, 1e-12) << line;
    // Si & Midorikawa take 400, 600 or 800 m/s: SITE06 (400) alone of the example.
    EXPECT_EQ(cells[9].empty(), cells[0] != "SITE06") << line;
    ++checked;
  }
  EXPECT_EQ(checked, 8);
  // A run.json without the metrics (an older run) has no model median.
  RunJson older = a;
  older.source.reset();
  for (const auto& m : site_model_medians(older, older.sites[0], std::vector<double>{1.0}))
    for (double v : m) EXPECT_TRUE(std::isnan(v));
}

}  // namespace
}  // namespace velmo
