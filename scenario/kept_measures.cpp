/*
 * Turns each record's text into measures as it comes and keeps only the finished CSV rows.
 * record_written gathers the waves of one site until its last component arrives, then makes the
 * site's rows; csv puts the header in front of all rows so far. finish_kept_measures adapts the
 * run's JSON to a run without records and commits both files together.
 */
#include "scenario/kept_measures.h"

#include <ostream>
#include <stdexcept>

#include "report/measures.h"
#include "report/periods.h"
#include "report/record_file.h"
#include "tool/constants.h"
#include "tool/tool_error.h"

namespace velmo {

// Components of a site must come in order from 0, with no other site between them, because they
// share one buffer. A site whose last component never comes gets no rows.
void KeptMeasures::record_written(const std::string& site, int number, int component,
                                  int components, const std::string& text) {
  std::vector<WaveRecord> read = parse_waveform_records(text, "records.dat");
  if (read.size() != 1)
    throw std::runtime_error("record " + std::to_string(number) + " of site " + site +
                             ": the synthesis wrote " + std::to_string(read.size()) +
                             " records for one");
  // Component 0 starts a site afresh, so waves left by an unfinished site cannot mix with it.
  if (component == 0) components_.clear();
  components_.push_back(std::move(read.front().wave));
  if (component == 0) dt_ = read.front().dt;
  if (component + 1 < components) return;
  // `number - component` is the site's first record: record 6 as component 1 of 2 gives 5. The
  // time step is the one read with component 0.
  const std::vector<RecordMeasures> rows = site_measures(
      site, number - component, components_, dt_, kModelPeriods, kDefaultDamping);
  lines_ += measures_csv_lines(rows);
  components_.clear();
}

std::string KeptMeasures::csv() const { return measures_csv_header(kModelPeriods) + lines_; }

int finish_kept_measures(const KeptMeasures& kept, MarkedDirectory& dir, RunJson& j,
                         std::ostream& out, std::ostream& err) {
  // These fields must be set before run_json_text(j) is called below, since run.json is made from
  // `j` as it then stands.
  j.records.clear();
  j.measures = kMeasuresFile;
  j.legacy_parameter_file.reset();
  j.legacy_answers.reset();
  j.legacy_not_fitting = "none kept (keep = \"measures\")";
  dir.write(kMeasuresFile, kept.csv());
  dir.write("run.json", run_json_text(j));
  dir.commit();
  const std::string measures = (dir.target() / kMeasuresFile).string();
  if (j.stop) {
    err << "velmo run: site " << j.stop->site << " (" << j.stop->name
        << (j.stop->component ? " " + *j.stop->component : std::string()) << "): "
        << j.stop->message << "; the measures of the records before it are in " << measures
        << '\n';
  }
  out << "measures: " << measures << '\n';
  out << "run.json: " << (dir.target() / "run.json").string() << '\n';
  return j.stop ? kExitRefused : 0;
}

}  // namespace velmo
