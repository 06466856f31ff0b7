// The figures of a run that kept measures, not records (measures.csv,
// report/measures.h), for `velmo batch summarize`: per site of run.json its summary
// row (its one record's, or its pair's RotD50), at the summary's periods. Kept either
// way, a run gives the same figures, value for value.
#pragma once

#include <filesystem>
#include <vector>

#include "batch/summarize.h"
#include "tool/run_json.h"

namespace velmo {

// `run`: the run's run.json, read from `file` (for messages). Throws ToolError naming
// measures.csv and what does not match: a site without rows, other periods.
std::vector<SiteFigures> measures_figures(const std::filesystem::path& dir, const RunJson& run,
                                          const std::string& file);

}  // namespace velmo
