// The command line of velmo-report.
//
//   velmo-report OUTFILE [--out DIR] [--sites LIST] [--damping PERCENT]
//
// LIST holds record numbers separated by commas (1 for the first record of the
// file); the default is every record. DIR defaults to OUTFILE with ".report"
// appended. PERCENT is the damping of the response spectra in percent of
// critical, 0 ≤ PERCENT < 100 (default 5). Options take their value as the next
// argument or after '='.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace velmo {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ReportOptions {
  std::string input;
  std::string out;         // the report directory
  std::vector<int> sites;  // record numbers in increasing order, no repeats; empty: all
  double damping = 0.05;   // fraction of critical
  bool help = false;
};

extern const char* const kReportUsage;

ReportOptions parse_report_options(const std::vector<std::string>& args);

}  // namespace velmo
