// A model's prediction at any period of its table's range.
//
// Conventions. `periods` are the model's tabulated PSA periods in s, ascending;
// `at(i)` is the model's prediction with the coefficients of periods[i]. A period of
// the table is that row's prediction as it stands; one between two tabulated periods
// interpolates ln Y and sigma linearly in ln T between the predictions at its two
// neighbours. Nothing is extrapolated: a period outside the table is refused
// (InputError "period"), and PGA is not the limit of the first period.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "gmpe/ground_motion.h"

namespace velmo::gmpe {

Prediction at_period(std::span<const double> periods, double period,
                     const std::function<Prediction(std::size_t)>& at);

// "0.01 to 10 s" for messages.
std::string period_range_text(std::span<const double> periods);

}  // namespace velmo::gmpe
