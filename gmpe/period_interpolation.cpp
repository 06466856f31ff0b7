/*
 * Finds the tabulated neighbours of a period and blends their predictions.
 */
#include "gmpe/period_interpolation.h"

#include <algorithm>
#include <cmath>

namespace velmo::gmpe {

std::string period_range_text(std::span<const double> periods) {
  return short_number(periods.front()) + " to " + short_number(periods.back()) + " s";
}

Prediction at_period(std::span<const double> periods, double period,
                     const std::function<Prediction(std::size_t)>& at) {
  // The negated form also refuses NaN. Past this test lower_bound finds an element, so `upper` can
  // be dereferenced.
  if (!(period >= periods.front() && period <= periods.back()))
    throw InputError("period", "outside the model's periods, " + period_range_text(periods));
  const auto upper = std::lower_bound(periods.begin(), periods.end(), period);
  const std::size_t hi = static_cast<std::size_t>(upper - periods.begin());
  // Returning here also covers the first period, for which hi - 1 would wrap around.
  if (*upper == period) return at(hi);
  const std::size_t lo = hi - 1;
  const Prediction a = at(lo), b = at(hi);
  // Between 4 and 5 s, a period of 4.5 s gives w = ln 1.125 / ln 1.25, about 0.53.
  const double w = std::log(period / periods[lo]) / std::log(periods[hi] / periods[lo]);
  return {a.ln_median + w * (b.ln_median - a.ln_median), a.sigma + w * (b.sigma - a.sigma)};
}

}  // namespace velmo::gmpe
