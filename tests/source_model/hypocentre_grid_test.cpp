// velmo vary --hypocentre-grid on a scenario of velmo source-model: each variation's
// areas start as source-model starts them from that hypocentre (start points and
// start times following Vr from it); --start-grid on such a scenario is warned of.
#include "batch/hypocentre_grid.h"

#include <gtest/gtest.h>

#include "batch/vary.h"
#include "scenario/scenario.h"
#include "source/thousandths.h"
#include "source_model/source_model.h"
#include "source_model/source_model_file.h"
#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

using test_support::ScratchDir;

TEST(HypocentreGrid, AreasStartAsSourceModelStartsThemFromEachHypocentre) {
  ScratchDir dir;
  dir.write("stations.csv", "name,longitude,latitude,record,amplification\nS1,135.1,35.1,o.mseed,1\n");
  SourceModelOptions o;
  o.output = dir.path("m.toml").string();
  o.origin = {135.0, 35.0};
  o.strike = 30.0;
  o.dip = 60.0;
  o.width = 14.0;
  o.top_depth = 2.0;
  o.mw = 6.6;
  o.asperities = 2;
  const SitesPart sites = sites_part(dir.path("stations.csv").string(), "--sites", o.output);
  const SourceModel base = build_source_model(o);
  dir.write("m.toml", scenario_text(base, sites));
  VaryOptions v;
  v.scenario = o.output;
  v.out = dir.path("out").string();
  v.hypocentre_along_strike = 3;
  v.hypocentre_down_dip = 2;
  const VaryResult result = make_variations(v);
  ASSERT_EQ(result.variations.size(), 6u);
  EXPECT_TRUE(result.warnings.empty());
  for (const auto& [name, text] : result.files) dir.write(name, text);  // the moved table
  for (std::size_t k = 0; k < result.variations.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "variation " << k + 1);
    // Cell k of the 3 × 2 grid over the fault, rows down dip.
    const std::int64_t hx = (2 * static_cast<std::int64_t>(k % 3) + 1) * base.fault.length / 6;
    const std::int64_t hy = (2 * static_cast<std::int64_t>(k / 3) + 1) * base.fault.width / 4;
    SourceModelOptions at = o;
    at.hypocentre = Pair{from_thousandths(hx), from_thousandths(hy)};
    const SourceModel expected = build_source_model(at);
    dir.write("v.toml", result.variations[k].text);
    std::vector<ScenarioProblem> problems;
    const Scenario s = read_scenario(dir.path("v.toml").string(), problems);
    ASSERT_TRUE(problems.empty()) << problems.front().text();
    ASSERT_EQ(s.areas.size(), expected.areas.size());
    for (std::size_t i = 0; i < s.areas.size(); ++i) {
      const FaultArea& e = expected.areas[i];
      SCOPED_TRACE(e.name);
      EXPECT_EQ(to_thousandths(s.areas[i].start_longitude), e.start.longitude);
      EXPECT_EQ(to_thousandths(s.areas[i].start_latitude), e.start.latitude);
      EXPECT_EQ(to_thousandths(s.areas[i].start_depth), e.start.depth);
      EXPECT_EQ(to_thousandths(s.areas[i].start_along_strike), e.start.along_strike);
      EXPECT_EQ(to_thousandths(s.areas[i].start_up_dip), e.start.up_dip);
      EXPECT_EQ(s.areas[i].start_time, e.start_time);
      EXPECT_EQ(s.areas[i].moment, e.moment * 1e7) << "nothing else moves";
    }
    // Read again by source-model, the variation's inputs give its hypocentre.
    EXPECT_NE(result.variations[k].text.find("hypocentre = [" +
                                             thousandths_text(hx) + ", " + thousandths_text(hy) + "]"),
              std::string::npos);
  }
  // --start-grid moves each area on its own: warned of; a scenario of no source model is
  // refused --hypocentre-grid.
  VaryOptions g;
  g.scenario = o.output;
  g.out = v.out;
  g.grid_along_strike = 2;
  g.grid_up_dip = 1;
  const VaryResult warned = make_variations(g);
  ASSERT_EQ(warned.warnings.size(), 1u);
  EXPECT_NE(warned.warnings[0].find("--start-grid moves each area's start point on its own"),
            std::string::npos);
  std::string plain = result.variations[0].text;
  plain = plain.substr(0, plain.find("[source_model]"));
  dir.write("plain.toml", plain);
  v.scenario = dir.path("plain.toml").string();
  try {
    make_variations(v);
    ADD_FAILURE() << "a scenario without [source_model] was varied";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("has no [source_model] table"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace velmo
