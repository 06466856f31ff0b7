// The sites of a run in batches the synthesis takes at once: whole sites, at most
// kSiteLimit records (sites × components) each, in site order.
//
// A run of more records than the console program takes (kSiteLimit) synthesises its
// batches one after the other, each on a synthesis of its own; the sites are
// independent, so every record is the one a run of its site alone writes, and a run's
// first batch is the run of those sites alone. The inputs of such a run keep none of
// the record texts after the check (read_inputs): each batch reads its own again, so
// that what a run holds does not grow with its number of sites.
#pragma once

#include <cstddef>
#include <vector>

#include "scenario/scenario.h"
#include "scenario/scenario_inputs.h"

namespace velmo {

struct SiteBatch {
  std::size_t first_site = 0, sites = 0;      // into Scenario::sites
  std::size_t first_record = 0, records = 0;  // into ScenarioInputs::records
};

// Consecutive batches covering every site; `limit` records at most per batch (a site of
// more components than `limit` makes a batch of its own).
std::vector<SiteBatch> site_batches(const Scenario& s, std::size_t limit);

// The batch's records with their texts: those of `inputs` where it kept them, otherwise
// read again from the sites' files (an imported record numbered, IHEAD(1), as in the run) (the warnings of that second reading are dropped:
// the run told them after the check). Throws ToolError (status 2) should a file no
// longer read as it did at the check.
std::vector<RecordInputs> batch_records(const Scenario& s, const ScenarioInputs& inputs,
                                        const SiteBatch& batch);

}  // namespace velmo
