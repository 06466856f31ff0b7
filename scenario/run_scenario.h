// velmo run: a scenario file to synthetic records, run.json and the legacy files.
//
// The synthesis is the console program's (run/synthesis.h), run in-process on the
// records of the legacy fort.1 and fort.2 texts (legacy_files.h), with the site
// coordinates, the medium, the areas and fort.4's values given as the exact doubles
// of the scenario; where every value fits the fixed columns the records are the same
// bytes as the console program writes on the legacy files. Output directory DIR, a
// marked output (tool/marked_directory.h: locked, replaced only when it holds nothing
// but an earlier run's unchanged files, written under a temporary name):
//   records.dat   the waveform records, one per site in site order (the output file)
//   run.json      what ran, on what, and how it ended
//   legacy/       scenario.par, fort.1–fort.4 and answers.txt, when every value fits
//                 (otherwise run.json's legacy.not_fitting names the first that does not)
//   report/       velmo-report's report of records.dat, when [output] report is on
//   exports/      the records in [output] formats
//   .velmo-run    the marker of a run's directory
// With keep "measures" ([output] keep or --keep) only run.json and measures.csv
// (kept_measures.h) are written: no records.dat, legacy/, report or exports.
// Everything run.json will hold (site names and paths as UTF-8) and DIR are checked
// before anything is computed. run.json's status: "finished", "finished with failed
// outputs" (an export or the report failed), "stopped".
// Exit status: 0 finished; 1 a scenario error or DIR refused (nothing written) or a
// run stopped by one of the synthesis's checks (DIR holds what was written); 2 a
// failed output of a finished run (DIR holds the rest and run.json says which), or an
// IO or internal failure (nothing written); 128 + N interrupted by signal N between
// sites (nothing written, an earlier DIR as it was).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "scenario/scenario_inputs.h"

namespace velmo {

struct RunOptions {
  std::string scenario;
  std::string out;  // "" = the scenario's [output] directory
  int threads = 0;  // 0 = the synthesis's default
  const char* threads_setting = nullptr;  // VELMO_THREADS for that default (null: unset)
  bool strict = false;  // the value warnings (value_warnings.h) are refusals
  std::string keep;  // "records" or "measures"; "" = the scenario's [output] keep
  std::string arithmetic;  // "exact" or "fast"; "" = the scenario's [output] arithmetic
  std::string import_cache;  // the record importer's cache directory (import_cache.h); "" none
  std::string base;  // the folder the scenario's relative paths are resolved against; "" its own
};

// What velmo run does before it computes anything: the scenario and its inputs read,
// what run.json will hold and the output directory checked.
struct CheckedRun {
  Scenario scenario;  // its warnings, then the inputs' warnings, are the run's
  ScenarioInputs inputs;
  std::string target;  // the run's directory
  std::vector<ScenarioProblem> problems;  // in file order; the run goes on only when none
};
CheckedRun check_scenario_run(const RunOptions& options);

// The synthesis and the outputs of a run whose check found no problem; the exit status
// as below. Errors are thrown (ToolError; an interruption's status is 128 + N) for the
// caller's command_main.
int run_checked_scenario(const RunOptions& options, const CheckedRun& run, std::ostream& out,
                         std::ostream& err, bool terminal);

// `terminal`: whether `err` is a terminal (the progress bar); `out` gets the paths
// of the results at the end.
int run_scenario(const RunOptions& options, std::ostream& out, std::ostream& err, bool terminal);

// The command line: velmo run SCENARIO.toml [-o/--out DIR] [--threads N] [--strict]
// [--keep records|measures] [--arithmetic exact|fast] [--import-cache DIR] | --help
// (cli/command_line.h). A usage error is thrown as a ToolError (status 1) for the program's command_main; `velmo run
// help` is one unless a file "help" exists. At the end of a run, standard output gets
// the table of run_table.h, then the outputs' paths.
int run_main(const std::vector<std::string>& args);

}  // namespace velmo
