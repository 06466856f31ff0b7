// The table velmo run prints on standard output at the end of a run: one row per
// record of every site whose records were all written (a site of two components: its
// components, then the RotD50 of the pair), with the site's distance to the nearest
// area (km), PGA (cm/s²), PGV (cm/s) and PSA at 0.3, 1 and 3 s (cm/s², 5 % damping).
// The measures are the report's (report/measures.h), computed from records.dat.
#pragma once

#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "scenario/scenario_inputs.h"

namespace velmo {

// `records_file`: the run's records.dat; `record_ends`: the byte offset in it where each
// record written ends (fewer than the inputs' records after a stop). The records are read
// a site at a time, so that what the table holds does not grow with the run (only its
// rows). Throws where records.dat cannot be read.
std::string run_table(const Scenario& s, const ScenarioInputs& inputs,
                      const std::string& records_file, const std::vector<long>& record_ends);

}  // namespace velmo
