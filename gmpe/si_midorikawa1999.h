// Si & Midorikawa (1999), crustal events, PGA and PGV, in the form of the NIED (2009)
// hazard-map report (mean eq. 3.5.1-1, sigma eq. 3.5.5-2).
//
// Conventions (those of ground_motion.h). Inputs: Mw (capped at 8.3), X = Rrup (km,
// shortest distance to the fault plane), D = depth (km; this program passes the
// hypocentral depth) and Vs30 (m/s), which must be 400, 600 or 800: the relation holds
// for a stiff site of 600 m/s, its median is multiplied by 1.41 at 400 m/s and divided
// by 1.25 at 800 m/s (PGA and PGV alike); any other Vs30 is refused, not interpolated.
// The relation is in log10 (cm/s² for PGA, cm/s for PGV); results are converted to
// ln and to g. Predicts the larger of the two horizontal components. Sigma (log10)
// is 0.23 for X ≤ 20 km, 0.20 for X ≥ 30 km and log-linear in X between.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "gmpe/ground_motion.h"

namespace velmo::gmpe {

struct SiMidorikawa1999Input {
  double mw = 0, rrup = 0, depth = 0, vs30 = 0;
};

// One row of the coefficient table: PGA, then PGV.
struct SiMidorikawa1999Coefficients {
  Imt imt;
  double a, h, d_crustal, d_interplate, d_intraplate, e, c, k, Mw_cap;
  double sigma_log10_near, sigma_log10_far, X1, X2, amp400, amp800;
};

std::span<const SiMidorikawa1999Coefficients> si_midorikawa1999_coefficients();
using SiMidorikawa1999Column = std::pair<std::string_view, double SiMidorikawa1999Coefficients::*>;
extern const std::array<SiMidorikawa1999Column, 15> kSiMidorikawa1999Columns;

inline constexpr Component kSiMidorikawa1999Component = Component::LargerHorizontal;

// The prediction for PGA or PGV (InputError "imt" for PSA, "vs30" for a Vs30 other
// than 400, 600 or 800 m/s).
Prediction si_midorikawa1999(const SiMidorikawa1999Input& in, const Measure& m);

}  // namespace velmo::gmpe
