// Zhao et al. (2006), crustal events (BSSA 96(3), 898–913).
//
// Conventions (those of ground_motion.h). Inputs: Mw, Rrup (km, closest distance to
// the rupture plane), focal depth (km, clipped to 0–125), rake (reverse term for
// 45 < rake < 135 only; absent: no reverse term) and Vs30 (m/s), which only chooses
// the site class. Predicts PGA and PSA 0.05–5 s of the geometric mean of the two
// horizontals, in g (the equation's cm/s² divided by standard gravity). The median is
// eq. 1 without the subduction terms plus the crustal magnitude-squared term of eq. 5
// (MC = 6.3, PC = 0); sigma = sqrt(σ² + τC²) (eq. 3), the same for every input.
// The model has no PGV.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "gmpe/ground_motion.h"

namespace velmo::gmpe {

struct Zhao2006Input {
  double mw = 0, rrup = 0, depth = 0, vs30 = 0;
  std::optional<double> rake;
};

// One row of the coefficient table (Tables 4–6 of the paper; PGA has period 0).
struct Zhao2006Coefficients {
  Imt imt;
  double period;
  double a, b, c, d, e, FR, CH, C1, C2, C3, C4, sigma, QC, WC, tauC;
};

// Site classes from Vs30 (the paper's approximate equivalents): hard rock > 1100,
// SC I 600–1100, SC II 300–600, SC III 200–300, SC IV ≤ 200 m/s (upper limits
// included in each class).
enum class Zhao2006SiteClass { HardRock, I, II, III, IV };
Zhao2006SiteClass zhao2006_site_class(double vs30);

std::span<const Zhao2006Coefficients> zhao2006_coefficients();
using Zhao2006Column = std::pair<std::string_view, double Zhao2006Coefficients::*>;
extern const std::array<Zhao2006Column, 16> kZhao2006Columns;

inline constexpr Component kZhao2006Component = Component::GeometricMean;

// The prediction for PGA or PSA (InputError "imt" for PGV).
Prediction zhao2006(const Zhao2006Input& in, const Measure& m);

}  // namespace velmo::gmpe
