// The source and site metrics of a run, as run.json records them: the scenario's and
// each area's Mw, the hypocentre, Ztor, rake, the areas' surface projections on the
// map, and each site's Rrup, Rjb, Rx, Ry0, hypocentral and epicentral distance, Vs30
// and place on the map (source/fault_metrics.h defines every metric).
//
// The map frame is km east and north of the epicentre, the run's local frame
// (to_fault_frame with strike 0 and dip 0) centred there; an area's corners are placed
// from the surface point above its start point by its strike, dip and extent.
#pragma once

#include "scenario/scenario.h"
#include "tool/run_json.h"

namespace velmo {

// Sets `run.source`, `run.gmpe` and the metrics of `run.sites` (in the order of
// `s.sites`, the same number). The scenario has at least one area.
void add_run_metrics(const Scenario& s, RunJson& run);

}  // namespace velmo
