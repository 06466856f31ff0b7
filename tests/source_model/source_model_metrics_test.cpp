// The run metrics of a scenario written by velmo source-model: Rx, Ry0 and Ztor of
// its whole fault, not of its first area (an asperity below the top edge).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scenario/run_metrics.h"
#include "scenario/scenario.h"
#include "source/coord.h"
#include "source_model/source_model.h"
#include "source_model/source_model_file.h"
#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

using test_support::ScratchDir;

TEST(SourceModelMetrics, RxRy0AndZtorAreTheWholeFaults) {
  ScratchDir dir;
  // Sites on both sides of the trace, beyond each end and between them.
  const double sites[][2] = {{135.01, 35.0}, {134.99, 35.05}, {135.3, 35.3},
                             {134.9, 34.9},  {135.1, 35.05},  {135.02, 35.15}};
  std::string table = "name,longitude,latitude,record,amplification\n";
  for (std::size_t i = 0; i < std::size(sites); ++i) {
    table += "S" + std::to_string(i + 1) + "," + std::to_string(sites[i][0]) + "," +
             std::to_string(sites[i][1]) + ",obs.mseed,1.0\n";
  }
  dir.write("stations.csv", table);
  for (double dip : {90.0, 60.0}) {
    SCOPED_TRACE(testing::Message() << "dip " << dip);
    SourceModelOptions o;
    o.output = dir.path("m.toml").string();
    o.origin = {135.0, 35.0};
    o.strike = 30.0;
    o.dip = dip;
    o.length = 28.0;
    o.width = 14.0;
    o.top_depth = 1.0;
    o.mw = 6.6;
    o.asperities = 2;
    const SourceModel m = build_source_model(o);
    ASSERT_GT(m.areas[0].rectangle.y, 0) << "the first area lies below the top edge";
    const SitesPart part = sites_part(dir.path("stations.csv").string(), "--sites", o.output);
    dir.write("m.toml", scenario_text(m, part));
    std::vector<ScenarioProblem> problems;
    const Scenario s = read_scenario(o.output, problems);
    ASSERT_TRUE(problems.empty()) << problems.front().text();
    RunJson run;
    run.sites.resize(s.sites.size());
    add_run_metrics(s, run);
    ASSERT_TRUE(run.source.has_value());
    EXPECT_EQ(run.source->ztor_km, 1.0);
    for (std::size_t i = 0; i < std::size(sites); ++i) {
      // The site in the horizontal frame of the fault's origin: x along strike, y to
      // the left; Rx is the distance to the right of the trace, Ry0 beyond its ends.
      double x = 0, y = 0, z = 0;
      to_fault_frame(135.0, 35.0, 0.0, 30.0, 0.0, sites[i][0], sites[i][1], 0.0, x, y, z);
      EXPECT_NEAR(*run.sites[i].rx_km, -y, 1e-6) << "site " << i + 1;
      EXPECT_NEAR(*run.sites[i].ry0_km, std::max({0.0, -x, x - 28.0}), 1e-6) << "site " << i + 1;
    }
  }
}

}  // namespace
}  // namespace velmo
