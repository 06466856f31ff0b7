#include "report/site_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace velmo {
namespace {

WaveRecord burst(int number, double dt, double f) {
  WaveRecord r;
  r.number = number;
  r.dt = dt;
  r.wave.resize(3000);
  for (std::size_t k = 0; k < r.wave.size(); ++k) {
    const double t = static_cast<double>(k) * dt;
    r.wave[k] = 80.0 * t * std::exp(-t / 3.0) * std::sin(2.0 * std::numbers::pi * f * t);
  }
  return r;
}

// The measures other tools take are the very values of the report: the same
// PGA, PGV and PSA for one record, the same RotD50 for a pair.
TEST(SiteAnalysis, EntryPointsGiveTheReportsValues) {
  const AnalysisSetup setup = analysis_setup(parse_periods("models"), 0.05, 20.0, 50.0);
  const WaveRecord a = burst(1, 0.01, 2.0), b = burst(2, 0.01, 1.3);
  const SiteAnalysis sa = analyse_record(a, setup), sb = analyse_record(b, setup);
  const GroundMotionMeasures m = ground_motion_measures(a.wave, a.dt, setup.table);
  EXPECT_EQ(m.pga, sa.summary.pga.value);
  EXPECT_EQ(m.pgv, sa.summary.pgv.value);
  EXPECT_EQ(m.psa, sa.summary.psa);
  const PairAnalysis pair = analyse_pair(sa, sb, setup);
  const GroundMotionMeasures p = pair_measures(a.wave, b.wave, a.dt, setup.table);
  EXPECT_EQ(p.pga, pair.pga_rotd50);
  EXPECT_EQ(p.pgv, pair.pgv_rotd50);
  EXPECT_EQ(p.psa, pair.rotd50_table);
  // RotD50 lies between the smaller and the larger of the components' peaks over
  // all angles, and RotD100 is at least each component's PSA.
  for (std::size_t i = 0; i < setup.table.size(); ++i) {
    EXPECT_LE(pair.rotd50_table[i], pair.rotd100_table[i]);
    EXPECT_GE(pair.rotd100_table[i] * (1 + 1e-12), std::max(sa.summary.psa[i], sb.summary.psa[i]));
  }
}

TEST(SiteAnalysis, PairOfDifferentSamplingIsAnError) {
  const AnalysisSetup setup = analysis_setup({1.0}, 0.05, 20.0, 50.0);
  const SiteAnalysis a = analyse_record(burst(3, 0.01, 2.0), setup);
  const SiteAnalysis b = analyse_record(burst(4, 0.02, 2.0), setup);
  try {
    analyse_pair(a, b, setup);
    ADD_FAILURE() << "no error";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("records 3 and 4 are the components of one site but "
                                         "their sampling intervals differ"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace velmo
