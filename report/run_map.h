// The map of a run from its run.json: the areas' surface projections, the hypocentre
// (the map frame's origin, the epicentre) and the sites with their names, drawn by
// fault_map.h in run.json's map frame (km east and north of the epicentre).
#pragma once

#include <optional>

#include "report/report_document.h"
#include "tool/run_json.h"

namespace velmo {

// The page's map section and figures/map.svg; nothing when run.json has no source.
std::optional<ReportPart> run_map_part(const RunJson& run);

}  // namespace velmo
