#include "report/periods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tool/tool_error.h"

namespace velmo {
namespace {

TEST(Periods, NamedSetsAndLists) {
  const std::vector<double> models = parse_periods("models");
  EXPECT_EQ(models.size(), 21u);
  EXPECT_EQ(models.front(), 0.01);
  EXPECT_EQ(models.back(), 10.0);
  const std::vector<double> nga = parse_periods("nga-west2");
  EXPECT_EQ(nga.size(), 111u);
  EXPECT_EQ(nga.front(), 0.01);
  EXPECT_EQ(nga.back(), 20.0);
  EXPECT_TRUE(std::is_sorted(nga.begin(), nga.end()));
  EXPECT_EQ(std::adjacent_find(nga.begin(), nga.end()), nga.end());
  EXPECT_EQ(parse_periods(" 1, 0.5,1 ,3e-2"), (std::vector<double>{0.03, 0.5, 1.0}));
  for (const char* bad : {"", "0", "-1", "x", "1,,2", "0.1s", "nan", "2000"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parse_periods(bad), ToolError);
  }
}

// The analysis grid holds every table period and the distance periods exactly,
// increasing, so that table values can be picked out of the plotted spectrum.
TEST(Periods, AnalysisGridHoldsTheTable) {
  for (const std::vector<double>& table :
       {parse_periods("models"), parse_periods("nga-west2"), std::vector<double>{2.0}}) {
    const std::vector<double> grid = analysis_periods(table);
    EXPECT_TRUE(std::is_sorted(grid.begin(), grid.end()));
    EXPECT_EQ(std::adjacent_find(grid.begin(), grid.end()), grid.end());
    for (double t : table) EXPECT_LT(period_index(grid, t), grid.size()) << t;
    for (double t : kDistancePeriods) EXPECT_LT(period_index(grid, t), grid.size()) << t;
  }
  EXPECT_GT(analysis_periods(parse_periods("models")).size(), 100u);  // 40 a decade over 3
}

TEST(Periods, ResolvedBand) {
  // 0.01 s sampling, 40.95 s long: 4 samples a period at least, at most 13.65 s.
  EXPECT_FALSE(period_resolved(0.03, 0.01, 4096));
  EXPECT_TRUE(period_resolved(0.04, 0.01, 4096));
  EXPECT_TRUE(period_resolved(13.6, 0.01, 4096));
  EXPECT_FALSE(period_resolved(13.7, 0.01, 4096));
  EXPECT_FALSE(period_resolved(1.0, 0.01, 1));
}

}  // namespace
}  // namespace velmo
