// The metrics of a scenario written by hand: those of its areas, whatever a source
// model's [source_model] table would give (tests/source_model has those).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/run_metrics.h"
#include "scenario/scenario.h"
#include "source/fault_metrics.h"

namespace velmo {
namespace {

// A scenario written by hand (no [source_model]) keeps the metrics of its areas: Rx and
// Ry0 from its first area, Ztor the least over the areas.
TEST(RunMetricsOfAreas, AHandWrittenScenarioKeepsItsAreasMetrics) {
  const std::string example = std::string(VELMO_SOURCE_DIR) + "/examples/scenario.toml";
  std::vector<ScenarioProblem> problems;
  const Scenario s = read_scenario(example, problems);
  ASSERT_TRUE(problems.empty()) << problems.front().text();
  ASSERT_GT(s.areas.size(), 1u);
  std::vector<FaultArea> areas;
  for (const AreaValues& v : s.areas) {
    FaultArea a;
    a.longitude = v.start_longitude;
    a.latitude = v.start_latitude;
    a.depth = v.start_depth;
    a.length = v.length;
    a.width = v.width;
    a.along_strike = v.start_along_strike;
    a.up_dip = v.start_up_dip;
    a.strike = v.strike;
    a.dip = v.dip;
    a.moment = v.moment;
    a.start_time = v.start_time;
    areas.push_back(a);
  }
  RunJson run;
  run.sites.resize(s.sites.size());
  add_run_metrics(s, run);
  EXPECT_EQ(run.source->ztor_km, top_of_rupture_depth(areas));
  for (std::size_t i = 0; i < s.sites.size(); ++i) {
    const SiteDistances d = site_distances(areas, s.sites[i].longitude, s.sites[i].latitude);
    EXPECT_EQ(*run.sites[i].rx_km, d.rx) << s.sites[i].name;
    EXPECT_EQ(*run.sites[i].ry0_km, d.ry0) << s.sites[i].name;
  }
}

}  // namespace
}  // namespace velmo
