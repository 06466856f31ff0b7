/*
 * Turns the text of --periods into the sorted table, widens that table into the analysis grid, and
 * tells which periods a record can support. Periods are matched by exact equality of doubles, so
 * fixed values are copied from step to step and never recomputed.
 */
#include "report/periods.h"

#include <algorithm>
#include <cmath>

#include "cli/command_line.h"
#include "tool/number_text.h"
#include "tool/tool_error.h"

namespace velmo {

const std::array<double, 21> kModelPeriods = {0.01, 0.02, 0.03, 0.05, 0.075, 0.1,  0.15,
                                              0.2,  0.25, 0.3,  0.4,  0.5,   0.75, 1.0,
                                              1.5,  2.0,  3.0,  4.0,  5.0,   7.5,  10.0};

const std::array<double, 111> kNgaWest2Periods = {
    0.01,  0.02, 0.022, 0.025, 0.029, 0.03,  0.032, 0.035, 0.036, 0.04,  0.042, 0.044, 0.045, 0.046,
    0.048, 0.05, 0.055, 0.06,  0.065, 0.067, 0.07,  0.075, 0.08,  0.085, 0.09,  0.095, 0.1,   0.11,
    0.12,  0.13, 0.133, 0.14,  0.15,  0.16,  0.17,  0.18,  0.19,  0.2,   0.22,  0.24,  0.25,  0.26,
    0.28,  0.29, 0.3,   0.32,  0.34,  0.35,  0.36,  0.38,  0.4,   0.42,  0.44,  0.45,  0.46,  0.48,
    0.5,   0.55, 0.6,   0.65,  0.667, 0.7,   0.75,  0.8,   0.85,  0.9,   0.95,  1.0,   1.1,   1.2,
    1.3,   1.4,  1.5,   1.6,   1.7,   1.8,   1.9,   2.0,   2.2,   2.4,   2.5,   2.6,   2.8,   3.0,
    3.2,   3.4,  3.5,   3.6,   3.8,   4.0,   4.2,   4.4,   4.6,   4.8,   5.0,   5.5,   6.0,   6.5,
    7.0,   7.5,  8.0,   8.5,   9.0,   9.5,   10.0,  11.0,  12.0,  13.0,  14.0,  15.0,  20.0};

std::vector<double> parse_periods(const std::string& text) {
  if (text == "models") return {kModelPeriods.begin(), kModelPeriods.end()};
  if (text == "nga-west2") return {kNgaWest2Periods.begin(), kNgaWest2Periods.end()};
  std::vector<double> periods;
  for (const std::string& item : comma_items(text)) {
    const double v = parse_number(item, "--periods", "s");
    // Written as !(v > 0.0) so that a NaN is refused as well.
    if (!(v > 0.0) || v > 1000.0)
      throw ToolError(out_of_range("--periods", v, "above 0 and at most 1000", "s"));
    periods.push_back(v);
  }
  std::sort(periods.begin(), periods.end());
  periods.erase(std::unique(periods.begin(), periods.end()), periods.end());
  return periods;
}

// The table must be non-empty, positive and increasing: its first and last values give the span in
// log10.
std::vector<double> analysis_periods(std::span<const double> table) {
  std::vector<double> fixed(table.begin(), table.end());
  fixed.insert(fixed.end(), kDistancePeriods.begin(), kDistancePeriods.end());
  std::sort(fixed.begin(), fixed.end());
  fixed.erase(std::unique(fixed.begin(), fixed.end()), fixed.end());
  // The grid: 40 a decade over the table's span, points close to a fixed period dropped.
  const double lo = std::log10(table.front());
  const double hi = std::log10(table.back());
  // From 0.01 to 10 s there are 3 decades, so n is 120. A single-period table gives n = 0; the
  // loop then does not run and nothing is divided by zero.
  const int n = static_cast<int>(std::lround((hi - lo) * 40.0));
  std::vector<double> out = fixed;
  for (int i = 1; i < n; ++i) {
    const double t = std::pow(10.0, lo + (hi - lo) * i / n);
    // Keeps t only if no fixed period lies within about 2 % of it. With the models table, i = 12
    // gives t = 0.01995; the first fixed period from 0.01956 up is 0.02, not above 0.02035, so the
    // point is dropped.
    const auto near = std::lower_bound(fixed.begin(), fixed.end(), t / 1.02);
    if (near == fixed.end() || *near > t * 1.02) out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::size_t period_index(std::span<const double> periods, double period) {
  return static_cast<std::size_t>(std::find(periods.begin(), periods.end(), period) -
                                  periods.begin());
}

// At dt = 0.01 s and n = 2001 the length is 20 s, so periods from 0.04 to about 6.67 s pass. The
// 1e-9 slack keeps a period of 4 dt from failing by rounding.
bool period_resolved(double period, double dt, std::size_t n) {
  const double length = n > 1 ? static_cast<double>(n - 1) * dt : 0.0;
  return period >= 4.0 * dt * (1.0 - 1e-9) && period <= length / 3.0;
}

}  // namespace velmo
