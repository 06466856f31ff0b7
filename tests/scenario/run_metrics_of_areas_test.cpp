// The metrics of a scenario written by hand: those of its areas (Rx from the top edge of
// the shallowest area, the top of the rupture; Ztor the least over the areas), whatever a source model's
// [source_model] table would give (tests/source_model has those).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "scenario/run_metrics.h"
#include "scenario/scenario.h"
#include "source/coord.h"

namespace velmo {
namespace {

TEST(RunMetricsOfAreas, AHandWrittenScenarioKeepsItsAreasMetrics) {
  const std::string example = std::string(VELMO_SOURCE_DIR) + "/examples/scenario.toml";
  std::vector<ScenarioProblem> problems;
  const Scenario s = read_scenario(example, problems);
  ASSERT_TRUE(problems.empty()) << problems.front().text();
  ASSERT_GT(s.areas.size(), 1u);
  RunJson run;
  run.sites.resize(s.sites.size());
  add_run_metrics(s, run);
  const double deg = std::numbers::pi / 180.0;
  double ztor = 1e300;
  std::size_t shallowest = 0;
  for (std::size_t k = 0; k < s.areas.size(); ++k) {
    const AreaValues& a = s.areas[k];
    const double top = a.start_depth - (a.width - a.start_up_dip) * std::sin(a.dip * deg);
    if (top < ztor) shallowest = k;
    ztor = std::min(ztor, top);
  }
  EXPECT_NEAR(run.source->ztor_km, ztor, 1e-12);
  // Rx: to the right of the shallowest area's top edge, which lies (W − HY)·cos δ to the
  // left of its start point in its horizontal frame.
  const AreaValues& first = s.areas[shallowest];
  for (std::size_t i = 0; i < s.sites.size(); ++i) {
    double x = 0, y = 0, z = 0;
    to_fault_frame(first.start_longitude, first.start_latitude, 0.0, first.strike, 0.0,
                   s.sites[i].longitude, s.sites[i].latitude, 0.0, x, y, z);
    const double top = (first.width - first.start_up_dip) * std::cos(first.dip * deg);
    EXPECT_NEAR(*run.sites[i].rx_km, top - y, 1e-9) << s.sites[i].name;
  }
}

}  // namespace
}  // namespace velmo
