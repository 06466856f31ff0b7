// The sites' places against their observed records' headers.
//
// A station table's row that leaves longitude and latitude empty takes them from its
// observed record's header (K-NET/KiK-net, COSMOS, SAC, ESM and the other readers that
// give a place; a miniSEED record's inventory); a record that gives none is a problem of
// the row. A site whose given place lies more than 1 km (kPlaceToleranceKm) from its
// record's gets a warning in Scenario::warnings. Degrees, km.
#pragma once

#include <vector>

#include "scenario/scenario.h"

namespace velmo {

void place_sites_from_records(Scenario& s, std::vector<ScenarioProblem>& problems);

}  // namespace velmo
