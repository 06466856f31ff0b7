/*
 * Joins two records of one run: the sites listed in run.json and the summary rows of its measures
 * table, matched by site name. The table is read whole and its periods are checked before a site
 * is looked at, because the figures carry bare value lists without periods. Sites keep run.json's
 * order, and the first mismatch throws, so a caller gets figures for every site or none.
 */
#include "batch/measures_figures.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "batch/model_medians.h"
#include "report/measures.h"
#include "report/periods.h"
#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

std::vector<SiteFigures> measures_figures(const fs::path& dir, const RunJson& run,
                                          const std::string& file) {
  const fs::path path = dir / (run.measures.empty() ? "measures.csv" : run.measures);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError(path.string() + ": cannot be read", kExitFailed);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const MeasuresTable table = read_measures_csv(path.string(), text);
  // With both ends given, std::equal also fails on a different number of periods. The comparison
  // is exact, without a tolerance.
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
    // The models are evaluated at these same periods, so a median and the row's PSA at one index
    // belong together.
    const std::vector<double> periods(kModelPeriods.begin(), kModelPeriods.end());
    out.push_back({s.name, s.distance_km, row->pga, row->pgv, row->psa,
                   site_model_medians(run, s, periods)});
  }
  return out;
}

}  // namespace velmo
