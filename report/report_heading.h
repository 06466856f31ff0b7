// The report's heading: what the records are. From the run's run.json, "Synthetic
// records" with the scenario's title, its Mw, the areas (each one's Mw), the
// hypocentre (its coordinates as run.json gives them) and the number of sites; without
// run.json, "Records" and the records file's own name (its last path component, never
// the directory it was written in): such a file may hold observed records as well.
#pragma once

#include <string>

#include "tool/run_json.h"

namespace velmo {

// The <h1> and the line under it, as HTML. `run` is null without run.json.
std::string report_heading_html(const RunJson* run, const std::string& records_file);

}  // namespace velmo
