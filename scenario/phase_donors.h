// The donors of the sites without a record of their own (phase_from): each such site
// takes the record sources of another site that has records of its own, by name or the
// nearest (within max_km, among the sites named), as that site's observed records.
//
// Called once the sites' places are known (after place_sites_from_records). A site
// named by phase_from must have a record of its own: a chain (A from B, B from A or B
// from C) is refused, as are an unknown name, a site that names itself and a nearest
// site beyond max_km. The site gets one component per component of its donor, with
// its azimuths; its one amplification serves every component. Distances in km
// (tool/place_distance.h).
#pragma once

#include <vector>

#include "scenario/scenario.h"

namespace velmo {

void resolve_phase_donors(Scenario& s, std::vector<ScenarioProblem>& problems);

}  // namespace velmo
