// The oscillator periods of the report.
//
// Periods in seconds, increasing, no repeats. The table periods are those of
// summary.csv and residuals.csv (--periods); the analysis grid adds the plotted
// spectrum (40 periods a decade over the table's span) and the periods of the
// residual-against-distance figure, and holds every table period exactly.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

namespace velmo {

// The periods ground-motion models commonly report (--periods models, the default).
extern const std::array<double, 21> kModelPeriods;
// The 111 periods of the NGA-West2 flatfile, 0.01 s to 20 s (--periods nga-west2).
extern const std::array<double, 111> kNgaWest2Periods;
// The periods of the residual-against-distance figure.
constexpr std::array<double, 3> kDistancePeriods = {0.1, 1.0, 3.0};

// "models", "nga-west2" or a comma-separated list of periods in s, above 0 and at
// most 1000 (sorted, repeats dropped). Throws ToolError (status 1) naming --periods
// and the bad item.
std::vector<double> parse_periods(const std::string& text);

// The table periods, the plotted grid and kDistancePeriods, merged.
std::vector<double> analysis_periods(std::span<const double> table);

// Where `period` is in `periods` (exact match); periods.size() when absent.
std::size_t period_index(std::span<const double> periods, double period);

// Whether a record of n samples dt apart resolves the response at `period`:
// at least 4 samples a period, and at most a third of the record's length.
bool period_resolved(double period, double dt, std::size_t n);

}  // namespace velmo
