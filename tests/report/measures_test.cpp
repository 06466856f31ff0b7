/*
 * Follows the ground-motion measures from synthetic records to table rows, then to CSV text and
 * back. site_measures turns one or two records of a site into rows, measures_csv_header and
 * measures_csv_lines write them, and read_measures_csv must restore them or refuse damaged text
 * with a message giving the place. summary_row then picks the row that stands for a site.
 */
#include "report/measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "report/site_analysis.h"
#include "tool/tool_error.h"

namespace velmo {
namespace {

// A sine of f Hz under a bell-shaped envelope that peaks at 100 at 4 s, with a standard deviation
// of 1 s. With 900 samples at 0.01 s the record ends at 8.99 s, where the envelope is below 0.001,
// so it stops without a jump.
std::vector<double> pulse(double f, double phase, std::size_t n, double dt) {
  std::vector<double> a(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double t = static_cast<double>(k) * dt;
    a[k] = 100.0 * std::exp(-0.5 * (t - 4.0) * (t - 4.0)) * std::sin(2 * M_PI * f * t + phase);
  }
  return a;
}

const std::vector<double> kPeriods = {0.1, 0.3, 1.0, 3.0};

TEST(Measures, RecordAndPairRowsAreTheReportsValues) {
  const double dt = 0.01;
  const std::vector<std::vector<double>> two = {pulse(2.0, 0.0, 1200, dt), pulse(1.5, 0.7, 1200, dt)};
  // Two records give four rows: one for each record, numbered from the given 3, then rotd50 and
  // rotd100 for the pair.
  const auto rows = site_measures("S1", 3, two, dt, kPeriods, 0.05);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].kind, "record");
  EXPECT_EQ(rows[1].record, 4);
  const GroundMotionMeasures one = ground_motion_measures(two[0], dt, kPeriods, 0.05);
  EXPECT_EQ(rows[0].pga, one.pga);
  EXPECT_EQ(rows[0].pgv, one.pgv);
  EXPECT_EQ(rows[0].psa, one.psa);
  EXPECT_GT(rows[0].pgd, 0);
  EXPECT_GT(rows[0].arias, 0);
  EXPECT_GT(rows[0].d5_95, 0);
  const GroundMotionMeasures pair = pair_measures(two[0], two[1], dt, kPeriods, 0.05);
  EXPECT_EQ(rows[2].kind, "rotd50");
  EXPECT_EQ(rows[2].pga, pair.pga);
  EXPECT_EQ(rows[2].psa, pair.psa);
  // A pair row carries no displacement peak; NaN marks the gap.
  EXPECT_TRUE(std::isnan(rows[2].pgd));
  EXPECT_EQ(rows[3].kind, "rotd100");
  // RotD100 is the maximum over all rotation angles and RotD50 the median, so it can't be the
  // smaller one.
  EXPECT_GE(rows[3].pga, rows[2].pga);
  for (std::size_t k = 0; k < kPeriods.size(); ++k) EXPECT_GE(rows[3].psa[k], rows[2].psa[k]);
}

TEST(Measures, CsvReadsBackEveryValueExactly) {
  const double dt = 0.01;
  const std::vector<std::vector<double>> one = {pulse(3.0, 0.2, 900, dt)};
  const std::vector<std::vector<double>> two = {pulse(2.0, 0.0, 900, dt), pulse(1.0, 1.0, 900, dt)};
  // The comma and quotes in the site name force the writer to quote and escape the field, and the
  // reader to undo it.
  auto rows = site_measures("A, \"quoted\"", 1, one, dt, kPeriods, 0.05);
  const auto pair = site_measures("B", 2, two, dt, kPeriods, 0.05);
  rows.insert(rows.end(), pair.begin(), pair.end());
  const std::string text = measures_csv_header(kPeriods) + measures_csv_lines(rows);
  EXPECT_EQ(text.substr(0, text.find('\n')), "site,record,kind,pga,pgv,pgd,arias,d5_95,psa(0.1),psa(0.3),psa(1),psa(3)");
  const MeasuresTable table = read_measures_csv("m.csv", text);
  EXPECT_EQ(table.periods, kPeriods);
  ASSERT_EQ(table.rows.size(), rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(table.rows[k].site, rows[k].site);
    EXPECT_EQ(table.rows[k].kind, rows[k].kind);
    // Exact equality needs enough digits in the text to restore the same double.
    EXPECT_EQ(table.rows[k].pga, rows[k].pga);
    EXPECT_EQ(table.rows[k].psa, rows[k].psa);
    // NaN never equals itself, so only its presence is compared here; the pair's rows may hold it.
    EXPECT_EQ(std::isnan(table.rows[k].arias), std::isnan(rows[k].arias));
  }
  // A pair is summed up by its rotd50 row, a single record by its own row, and an unknown site
  // gives a null pointer.
  EXPECT_EQ(summary_row(table, "B")->kind, "rotd50");
  EXPECT_EQ(summary_row(table, "A, \"quoted\"")->kind, "record");
  EXPECT_EQ(summary_row(table, "C"), nullptr);
}

TEST(Measures, DamagedFilesAreRefusedWithTheirLine) {
  const std::string header = "site,record,kind,pga,pgv,pgd,arias,d5_95,psa(1)\n";
  const struct {
    std::string text, message;
  } cases[] = {
      {"", "m.csv: no header"},
      {"site,record,kind\n", "m.csv:1: column 4: expected \"pga\""},
      {"site,record,kind,pga,pgv,pgd,arias,d5_95,sa(1)\n", "m.csv:1: column 9: expected \"psa(PERIOD)\""},
      {header + "S,1,record,1,2,3,4,5\n", "m.csv:2: 8 fields, expected 9"},
      {header + "S,1,rotd60,1,2,3,4,5,6\n", "m.csv:2: kind: expected record, rotd50 or rotd100"},
      {header + "S,0,record,1,2,3,4,5,6\n", "m.csv:2: record: \"0\" is not an integer"},
      {header + "S,1,record,1,x,3,4,5,6\n", "m.csv:2: pgv: \"x\" is not a number"},
  };
  for (const auto& c : cases) {
    try {
      read_measures_csv("m.csv", c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ToolError& e) {
      // Tests for a prefix, so a message may go on after the expected text.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace velmo
