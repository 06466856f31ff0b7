// The measures a run keeps in place of its records ([output] keep = "measures", velmo
// run --keep measures): measures.csv (report/measures.h) at the periods `velmo batch
// summarize` uses (the report's model periods) and 5 % damping.
//
// Each record is taken as the synthesis wrote it (its text on unit 102), read back as
// the report reads records.dat, so that every value is the one a summary of the kept
// records computes. A site's rows are made when its last component has come; nothing
// but the rows' text is kept.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tool/marked_directory.h"
#include "tool/run_json.h"

namespace velmo {

inline constexpr const char* kMeasuresFile = "measures.csv";

class KeptMeasures {
 public:
  // Record `number` (from 1, records.dat's order), component `component` (from 0) of
  // `components` of site `site`: the text of that one record.
  void record_written(const std::string& site, int number, int component, int components,
                      const std::string& text);
  // The header and a line per row so far.
  std::string csv() const;

 private:
  std::vector<std::vector<double>> components_;  // the site's so far
  double dt_ = 0.0;
  std::string lines_;
};

// Ends a run that kept measures: measures.csv and run.json (records null, measures
// "measures.csv", no legacy files) into `dir`, committed; tells where on `out` (and a
// stop on `err`). Returns the run's exit status: 0, or 1 for a stopped run.
int finish_kept_measures(const KeptMeasures& kept, MarkedDirectory& dir, RunJson& j,
                         std::ostream& out, std::ostream& err);

}  // namespace velmo
