/*
 * Turns a run's measures.csv into one SiteFigures per site, in the order of run.json's sites. The
 * table is read whole and its periods are compared first, because the later steps pair PSA values
 * with kModelPeriods by position. Each site's summary row is then looked up by name, checked for
 * finite values and joined with the models' medians.
 */
#include "batch/measures_figures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "batch/model_medians.h"
#include "report/measures.h"
#include "report/periods.h"
#include "tool/number_text.h"
#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

// An empty cell reads as NaN; it would spread into every percentile of its site.
void check_values(const std::string& file, const RecordMeasures& row) {
  // The row's line number and the column go into the message, so the cell can be found in the
  // file.
  auto check = [&](double v, const std::string& column) {
    if (!std::isfinite(v))
      throw ToolError(file + ":" + std::to_string(row.line) + ": " + column + ": " +
                      (std::isnan(v) ? "empty" : "not finite") + ", a number was expected (site " +
                      one_line(row.site) + ")");
  };
  check(row.pga, "pga");
  check(row.pgv, "pgv");
  // Naming the column by kModelPeriods[i] relies on the caller having compared the table's periods
  // already.
  for (std::size_t i = 0; i < row.psa.size(); ++i)
    check(row.psa[i], "psa(" + shortest_text(kModelPeriods[i]) + ")");
}

}  // namespace

std::vector<SiteFigures> measures_figures(const fs::path& dir, const RunJson& run,
                                          const std::string& file) {
  const fs::path path = run_file(dir, "measures.csv");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError(path.string() + ": cannot be read");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const MeasuresTable table = read_measures_csv(path.string(), text);
  // With both ends given, std::equal also compares the lengths, so a missing or an extra period is
  // refused too.
  if (!std::equal(table.periods.begin(), table.periods.end(), kModelPeriods.begin(),
                  kModelPeriods.end()))
    throw ToolError(path.string() + ":1: other periods than the summary's (the report's model "
                    "periods)");
  std::vector<SiteFigures> out;
  for (const RunSite& s : run.sites) {
    if (s.name.empty()) throw ToolError(file + ": sites: a site without a name");
    const RecordMeasures* row = summary_row(table, s.name);
    if (!row)
      throw ToolError(path.string() + ": no row of site " + one_line(s.name) + " of run.json");
    check_values(path.string(), *row);
    const std::vector<double> periods(kModelPeriods.begin(), kModelPeriods.end());
    // Only the row's values were checked; the medians may hold NaN where a model has no answer.
    out.push_back({s.name, s.distance_km, row->pga, row->pgv, row->psa,
                   site_model_medians(run, s, periods)});
  }
  return out;
}

}  // namespace velmo
