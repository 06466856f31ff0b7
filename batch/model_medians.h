// The ground-motion models' medians beside a batch's spread: for each site of a run,
// each model's median of PGA, PGV and PSA at the summary's periods, at the run's Mw,
// focal depth and rake and the site's Rrup or Rjb and Vs30 (run.json's `source` and
// the site's metrics; gmpe/models.h). Units those of the summary: cm/s² (PGA, PSA,
// the models' g times standard gravity), cm/s (PGV); 5 % damping. NaN where run.json
// lacks the metrics or the site its vs30, where the model has no such measure or
// refuses the case (a Vs30 or period it does not take).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tool/run_json.h"

namespace velmo {

// The models of the summary's columns, in order: "bssa14", "zhao2006", "sm99".
const std::vector<std::string>& summary_model_names();

// Per model of summary_model_names(): PGA, PGV, then PSA at each of `periods`.
std::vector<std::vector<double>> site_model_medians(const RunJson& run, const RunSite& site,
                                                    std::span<const double> periods);

}  // namespace velmo
