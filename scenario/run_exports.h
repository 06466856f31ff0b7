// What the exports of a run say of its records: the sites' station and channel codes,
// places and orientations, the first sample's time and the event.
//
// Time zero. Sample n of a synthetic record is at n × 0.01 s; the rupture (the
// hypocentre's area, at its `start_time`) starts at t = 10 s + `start_time` of that area,
// taking the observed record's first sample as the arrival of an element event from
// zero distance (docs/guide.md, "Time zero"). The scenario's `origin_time` (default
// kDefaultOriginTime) is that instant, so the exports' first sample is at
// origin_time − (10 s + start_time); SAC's O is then 10 s + start_time.
#pragma once

#include "formats/export_records.h"
#include "scenario/scenario.h"
#include "scenario/scenario_inputs.h"

namespace velmo {

inline constexpr const char* kDefaultOriginTime = "2000-01-01T00:00:00Z";

// The export options of a run's records (formats not set).
ExportOptions run_export_options(const Scenario& s, const ScenarioInputs& inputs);

// With exports asked for: two sites whose records would be exported under one identifier
// (station and channel codes, the channel taken from the observed record's orientation
// where neither the site nor its azimuths give it), one problem at the later site's
// definition; appended to `problems`, so that the run refuses them before computing.
void check_export_identities(const Scenario& s, const ScenarioInputs& inputs,
                             std::vector<ScenarioProblem>& problems);

}  // namespace velmo
