// Everything the report shows of one waveform record.
//
// Units: acceleration cm/s², velocity cm/s, displacement cm, Arias intensity m/s,
// times and periods s, frequencies Hz; the damping ratio is a fraction of
// critical (0.05 for 5 %).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "report/fourier.h"
#include "report/motion.h"
#include "report/record_file.h"

namespace velmo {

// The periods of the summary table.
constexpr std::array<double, 14> kSummaryPeriods = {0.02, 0.05, 0.1, 0.2, 0.3, 0.5, 0.75,
                                                    1.0,  1.5,  2.0, 3.0, 5.0, 7.5, 10.0};

// The periods of the plotted response spectrum: 0.02 s to 10 s, 60 to a decade
// evenly spaced in log(T), and the summary periods among them (increasing).
std::vector<double> spectrum_periods();

struct SiteSummary {
  int number = 0;
  std::string title;
  double dt = 0.0;
  std::size_t samples = 0;
  Peak pga, pgv, pgd;
  double arias = 0.0;
  SignificantDuration d5_95;  // NaN times for an all-zero record
  std::array<double, kSummaryPeriods.size()> psa{};
};

struct SiteAnalysis {
  SiteSummary summary;
  std::vector<double> acc, vel, disp;
  std::vector<double> husid;
  AmplitudeSpectrum fourier;
  std::vector<double> periods, psa;  // the plotted response spectrum
};

SiteAnalysis analyse_record(const WaveRecord& record, double damping);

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
