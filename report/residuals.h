// Residuals of synthetic against observed ground motion.
//
// The residual of a measure is ln(observed / synthetic), dimensionless; NaN when
// either value is not positive and finite. For a site of two components the
// measures are RotD50. Over the sites, the bias is the mean of the finite
// residuals of a measure and sd their sample standard deviation (n − 1; NaN for
// fewer than two).
#pragma once

#include <span>
#include <string>
#include <vector>

namespace velmo {

double log_residual(double observed, double synthetic);

// The residuals of one site: PGA, PGV and PSA at the residual periods.
struct SiteResiduals {
  int site = 0;
  double pga = 0.0;
  double pgv = 0.0;
  std::vector<double> psa;
};

struct ResidualStats {
  double bias = 0.0;
  double sd = 0.0;
  int count = 0;
};
ResidualStats residual_stats(std::span<const double> residuals);

// Statistics of one column over the sites: column 0 PGA, 1 PGV, 2 + i PSA[i].
ResidualStats column_stats(std::span<const SiteResiduals> sites, std::size_t column);

}  // namespace velmo
