// Everything the report shows of one waveform record, and of a pair.
//
// Units: acceleration cm/s², velocity cm/s, displacement cm, Arias intensity m/s,
// times and periods s, frequencies Hz; the damping ratio is a fraction of
// critical (0.05 for 5 %).
//
// Entry point for other tools: ground_motion_measures (one record) and
// pair_measures (two horizontal components, RotD50) give PGA, PGV and PSA at
// given periods exactly as summary.csv has them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "report/fourier.h"
#include "report/konno_ohmachi.h"
#include "tool/motion.h"
#include "report/periods.h"
#include "report/record_file.h"
#include "report/rotd.h"

namespace velmo {

// PGA, PGV (baseline-corrected velocity) and PSA at `periods`.
struct GroundMotionMeasures {
  double pga = 0.0;
  double pgv = 0.0;
  std::vector<double> psa;
};
GroundMotionMeasures ground_motion_measures(std::span<const double> acc, double dt,
                                            std::span<const double> periods, double damping = 0.05);
// RotD50 of PGA, PGV and PSA of two components sampled dt apart.
GroundMotionMeasures pair_measures(std::span<const double> acc1, std::span<const double> acc2,
                                   double dt, std::span<const double> periods,
                                   double damping = 0.05);
// RotD50 and RotD100 of the same, computed once.
struct PairMeasures {
  GroundMotionMeasures rotd50, rotd100;
};
PairMeasures pair_rotd_measures(std::span<const double> acc1, std::span<const double> acc2,
                                double dt, std::span<const double> periods, double damping = 0.05);

// What the analysis computes at which periods and frequencies.
struct AnalysisSetup {
  std::vector<double> table;        // the periods of summary.csv
  std::vector<double> periods;      // analysis_periods(table): the plotted spectrum
  std::vector<double> frequencies;  // centres of the smoothed Fourier spectrum
  double damping = 0.05;
  double ko_b = kKonnoOhmachiB;
};
AnalysisSetup analysis_setup(std::vector<double> table, double damping, double ko_b,
                             double highest_frequency);

struct SiteSummary {
  int number = 0;
  std::string title;
  double dt = 0.0;
  std::size_t samples = 0;
  Peak pga, pgv, pgd;
  double arias = 0.0;
  SignificantDuration d5_95;  // NaN times for an all-zero record
  std::vector<double> psa;    // at the table periods
};

struct SiteAnalysis {
  SiteSummary summary;
  std::vector<double> acc, vel, disp;
  std::vector<double> husid;
  AmplitudeSpectrum fourier;
  std::vector<double> periods, psa;           // the plotted response spectrum
  std::vector<double> frequencies, smoothed;  // Konno–Ohmachi smoothed amplitude
};

SiteAnalysis analyse_record(const WaveRecord& record, const AnalysisSetup& setup);

// The two components of a site.
struct PairAnalysis {
  double pga_rotd50 = 0.0;
  double pgv_rotd50 = 0.0;
  PairSpectrum spectrum;             // at the analysis periods
  std::vector<double> rotd50_table;  // RotD50 at the table periods
  std::vector<double> rotd100_table, geomean_table;
  std::vector<double> eas;  // effective amplitude, smoothed, at setup.frequencies
};
// Throws InputError when the two records' sampling intervals differ.
PairAnalysis analyse_pair(const SiteAnalysis& a, const SiteAnalysis& b, const AnalysisSetup& setup);

// Values at `periods` (each one of `from`) picked out of values at `from`.
std::vector<double> values_at(std::span<const double> from, std::span<const double> values,
                              std::span<const double> periods);

// The time window the waveform plots show: the part of the record that holds
// the motion (from shortly before the Husid curve reaches 0.1 % to a while after
// it reaches 99 %, widened to include the three peaks), or the whole record
// when that part is most of it.
struct TimeWindow {
  double t0 = 0.0;
  double t1 = 0.0;
  bool whole = true;
};
TimeWindow motion_window(const SiteAnalysis& site);

}  // namespace velmo
