// The figures of the sites' amplification factors, from run.json's sampled factors
// (tool/run_json.h's RunAmplification): one figure per distinct factor, naming the
// sites (and components) that use it, factor against frequency on logarithmic axes.
#pragma once

#include <optional>

#include "report/report_document.h"
#include "tool/run_json.h"

namespace velmo {

// The section "Site amplification" with figures/amplification_NN.svg; nothing when
// run.json gives no factor.
std::optional<ReportPart> amplification_part(const RunJson& run);

}  // namespace velmo
