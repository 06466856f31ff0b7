/*
 * Cuts a scenario's sites into consecutive batches and fetches the input records of one batch. A
 * batch is a pair of ranges, over sites and over records, which match because records are counted
 * as one per component in site order. Fetching copies the range and, where the texts were not
 * kept, reads the inputs of just those sites again.
 */
#include "scenario/site_batches.h"

#include "tool/constants.h"
#include "tool/tool_error.h"

namespace velmo {

std::vector<SiteBatch> site_batches(const Scenario& s, std::size_t limit) {
  std::vector<SiteBatch> batches;
  SiteBatch b;
  for (std::size_t i = 0; i < s.sites.size(); ++i) {
    const std::size_t n = s.sites[i].components.size();
    // With limit 10 and sites of 3 components, the fourth would make 12, so a batch starts at site
    // 3, record 9.
    if (b.sites > 0 && b.records + n > limit) {
      batches.push_back(b);
      b = {i, 0, b.first_record + b.records, 0};
    }
    ++b.sites;
    b.records += n;
  }
  if (b.sites > 0) batches.push_back(b);
  return batches;
}

std::vector<RecordInputs> batch_records(const Scenario& s, const ScenarioInputs& inputs,
                                        const SiteBatch& batch) {
  const auto first = inputs.records.begin() + static_cast<std::ptrdiff_t>(batch.first_record);
  std::vector<RecordInputs> records(first, first + static_cast<std::ptrdiff_t>(batch.records));
  if (inputs.texts_kept) return records;
  Scenario part = s;
  const auto site = s.sites.begin() + static_cast<std::ptrdiff_t>(batch.first_site);
  part.sites.assign(site, site + static_cast<std::ptrdiff_t>(batch.sites));
  std::vector<ScenarioProblem> problems;
  // Record numbers count from 1, first_record from 0.
  ScenarioInputs again = read_inputs(part, problems, inputs.import_cache,
                                     static_cast<int>(batch.first_record) + 1, inputs.caches);
  // The texts are paired by position, so the counts must agree.
  if (!problems.empty() || again.records.size() != records.size())
    throw ToolError(problems.empty() ? s.file + ": the sites' inputs changed during the run"
                                     : problems.front().text() + " (read again during the run)",
                    kExitFailed);
  for (std::size_t r = 0; r < records.size(); ++r) {
    records[r].amplification_text = std::move(again.records[r].amplification_text);
    records[r].record_text = std::move(again.records[r].record_text);
  }
  return records;
}

}  // namespace velmo
