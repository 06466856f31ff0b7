// The command line of `velmo report` and `velmo-report` (cli/command_line.h).
//
//   velmo-report OUTFILE [-o|--out DIR] [--sites LIST] [--damping PERCENT] [--pairs]
//                [--periods models|nga-west2|PERIODS] [--ko-b B] [--observed FILE]
//                [--stations CSV] [--gmpe MODELS] [--region REGION]
//
// MODELS: comma-separated ground-motion models (bssa14, zhao2006, sm99) drawn beside
// the synthetic values (model_comparison.h); REGION: BSSA14's region (global,
// china-turkey, italy-japan).
//
// LIST holds record numbers separated by commas (1 for the first record of the
// file); the default is every record. DIR defaults to OUTFILE with ".report"
// appended. PERCENT is the damping of the response spectra in percent of
// critical, 0 ≤ PERCENT < 100 (default 5). --pairs takes consecutive records as
// the two horizontal components of one site. PERIODS is a comma-separated list in
// s. B is the Konno–Ohmachi bandwidth coefficient, 1 ≤ B ≤ 1000 (default 20).
// FILE holds one observed record per record of OUTFILE; CSV is a stations table
// (site_info.h). Blanks around the items of a list are allowed.
#pragma once

#include <iosfwd>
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
  std::vector<std::string> gmpe;  // --gmpe: models to compare with, in the order given
  std::string region = "global";  // --region: BSSA14's region
  bool help = false;     // the help was written: nothing else to do
};

// The options of `args`, the arguments after the program's name. `program` ("velmo
// report", "velmo-report") is the name the help and the usage errors give; -h/--help
// writes the help to `out`. A usage error is a ToolError (status 1) worded
// "<what>; see 'PROGRAM --help'".
ReportOptions parse_report_options(const std::vector<std::string>& args, const std::string& program,
                                   std::ostream& out);

}  // namespace velmo
