// velmo batch summarize: the spread of the motion over the runs of a batch.
//
// Per run (a finished OUT/NAME/run.json and its records file) and per site: PGA
// (cm/s²), PGV (cm/s) and PSA (cm/s², 5 % damping) at the report's default
// periods, computed by the report's entry point (ground_motion_measures); a site
// of two components counts their RotD50 (pair_measures). Over the runs, per
// site and measure: the median and the 16th and 84th percentiles, by linear
// interpolation between the sorted values (the value at rank p·(n − 1), ranks
// from 0).
//
// Beside them, the median over the runs of each model's median (model_medians.h;
// the runs' own Mw and distances), empty where no run has one.
//
// DIR (default OUT/summary) gets summary.csv (site,measure,period_s,runs,median,
// p16,p84,bssa14_median,zhao2006_median,sm99_median), values.csv (run,site,measure,period_s,value: every per-run figure),
// runs.csv (run,status,detail: finished, stopped, failed or missing) and
// index.html (PSA spreads against period per site; median PGA against distance; how
// many finished runs used each arithmetic, run.json's "arithmetic").
#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "batch/scenario_list.h"

namespace velmo {

// The value at fraction p (0…1) of the sorted values (not empty).
double percentile(std::span<const double> sorted, double p);

struct SiteFigures {  // one site of one run
  std::string site;
  double distance_km = 0.0;
  double pga = 0.0, pgv = 0.0;
  std::vector<double> psa;  // at the report's default periods
  std::vector<std::vector<double>> models;  // site_model_medians (model_medians.h)
};

// The figures of a finished run directory; throws ToolError (status 1) naming the
// file: run.json naming files other than velmo run's (records.dat, measures.csv, in
// the folder), a site named twice, a file missing or not a regular file, a value
// missing.
std::vector<SiteFigures> run_figures(const std::filesystem::path& run_dir);

// DIR/NAME where it is a regular file (not a link); else throws ToolError (status 1)
// "DIR/NAME: no such file" or "…: not a regular file".
std::filesystem::path run_file(const std::filesystem::path& dir, const std::string& name);

struct RunEntry {
  std::string name;
  RunStatus status;
};

// The runs of OUT, in name order: those of OUT/.batch/scenarios.txt (the batch's
// own, whatever else OUT holds), or where OUT has no such list every directory of OUT
// holding a run.json or an error.txt.
std::vector<RunEntry> batch_runs(const std::filesystem::path& out);

int summarize_main(const std::vector<std::string>& args);

}  // namespace velmo
