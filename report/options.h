// The command line of velmo-report.
//
//   velmo-report OUTFILE [--out DIR] [--sites LIST] [--damping PERCENT] [--pairs]
//                [--periods models|nga-west2|PERIODS] [--ko-b B] [--observed FILE]
//                [--stations CSV]
//
// LIST holds record numbers separated by commas (1 for the first record of the
// file); the default is every record. DIR defaults to OUTFILE with ".report"
// appended. PERCENT is the damping of the response spectra in percent of
// critical, 0 ≤ PERCENT < 100 (default 5). --pairs takes consecutive records as
// the two horizontal components of one site. PERIODS is a comma-separated list in
// s. B is the Konno–Ohmachi bandwidth coefficient, 1 ≤ B ≤ 1000 (default 20).
// FILE holds one observed record per record of OUTFILE; CSV is a stations table
// (site_info.h). Options take their value as the next argument or after '='.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tool/constants.h"
#include "tool/tool_error.h"

namespace velmo {

struct ReportOptions {
  std::string input;
  std::string out;         // the report directory
  std::vector<int> sites;  // record numbers in increasing order, no repeats; empty: all
  double damping = kDefaultDamping;  // fraction of critical
  bool pairs = false;
  std::vector<double> periods;  // the table periods (default: the models set)
  double ko_b = 20.0;
  std::string observed;  // empty: none
  std::string stations;  // empty: none
  bool help = false;
};

extern const char* const kReportUsage;

ReportOptions parse_report_options(const std::vector<std::string>& args);

}  // namespace velmo
