/*
 * Compares observed with synthetic motion: log_residual marks an unusable pair as NaN, and
 * residual_stats skips such marks, so one bad site does not spoil a column.
 */
#include "report/residuals.h"

#include <cmath>
#include <limits>

namespace velmo {

double log_residual(double observed, double synthetic) {
  // Negated so that NaN, for which x > 0 is false, is rejected too.
  if (!(observed > 0.0) || !(synthetic > 0.0) || !std::isfinite(observed) ||
      !std::isfinite(synthetic))
    return std::numeric_limits<double>::quiet_NaN();
  return std::log(observed / synthetic);
}

ResidualStats residual_stats(std::span<const double> residuals) {
  ResidualStats s;
  double sum = 0.0;
  for (double r : residuals)
    if (std::isfinite(r)) {
      sum += r;
      ++s.count;
    }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  s.bias = s.count > 0 ? sum / s.count : nan;
  double squares = 0.0;
  for (double r : residuals)
    if (std::isfinite(r)) squares += (r - s.bias) * (r - s.bias);
  // Residuals 0.1 and 0.3 give bias 0.2 and sd √(0.02 / 1) ≈ 0.141.
  s.sd = s.count > 1 ? std::sqrt(squares / (s.count - 1)) : nan;
  return s;
}

ResidualStats column_stats(std::span<const SiteResiduals> sites, std::size_t column) {
  std::vector<double> values;
  for (const SiteResiduals& s : sites)
    values.push_back(column == 0 ? s.pga : column == 1 ? s.pgv : s.psa[column - 2]);
  return residual_stats(values);
}

}  // namespace velmo
