// velmo run: a scenario file to synthetic records, run.json and the legacy files.
//
// The synthesis is the console program's (run/synthesis.h), run in-process on the
// records of the legacy fort.1 and fort.2 texts (legacy_files.h), with the site
// coordinates, the medium, the areas and fort.4's values given as the exact doubles
// of the scenario; where every value fits the fixed columns the records are the same
// bytes as the console program writes on the legacy files. Output directory DIR
// (output_directory.h):
//   records.dat   the waveform records, one per site in site order (the output file)
//   run.json      what ran, on what, and how it ended
//   legacy/       scenario.par, fort.1–fort.4 and answers.txt, when every value fits
//                 (otherwise run.json's legacy.not_fitting names the first that does not)
//   report/       velmo-report's report of records.dat, when [output] report is on
//   exports/      the records in [output] formats
//   .velmo-run    the marker of a run's directory
// Exit status: 0 finished; 1 a scenario error (nothing written) or a run stopped by
// one of the synthesis's checks (DIR holds what was written); 2 an IO or internal
// failure (nothing written).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmo {

struct RunOptions {
  std::string scenario;
  std::string out;  // "" = the scenario's [output] directory
  int threads = 0;  // 0 = the synthesis's default
  const char* threads_setting = nullptr;  // VELMO_THREADS for that default (null: unset)
};

// `terminal`: whether `err` is a terminal (the progress bar); `out` gets the paths
// of the results at the end.
int run_scenario(const RunOptions& options, std::ostream& out, std::ostream& err, bool terminal);

// The command line: velmo run SCENARIO.toml [--out DIR] [--threads N].
int run_main(const std::vector<std::string>& args);

}  // namespace velmo
