// BSSA14: Boore, Stewart, Seyhan & Atkinson (2014), NGA-West2 model for shallow
// crustal earthquakes (Earthquake Spectra 30(3), 1057–1085).
//
// Conventions (those of ground_motion.h). Inputs: Mw, Joyner–Boore distance Rjb
// (km, 0 above the rupture), Vs30 (m/s), rake (absent: unspecified mechanism) and the
// region of the anelastic term. Predicts RotD50 PGA and PSA 0.01–10 s (g) and PGV
// (cm/s); sigma = sqrt(φ² + τ²), independent of mechanism and region. The basin term
// is left out (taken as zero). Mechanism from rake: reverse for 30 < rake < 150,
// normal for −150 < rake < −30, strike-slip otherwise (±30 and ±150 included).
// Nothing clips Mw or Rjb; the authors' range is Mw 3–8.5 (3–7 normal), Rjb ≤ 400 km,
// Vs30 150–1500 m/s.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "gmpe/ground_motion.h"

namespace velmo::gmpe {

// Region of the anelastic term: global (includes California and Taiwan),
// China–Turkey, Italy–Japan.
enum class Bssa14Region { Global, ChinaTurkey, ItalyJapan };

struct Bssa14Input {
  double mw = 0, rjb = 0, vs30 = 0;
  std::optional<double> rake;
  Bssa14Region region = Bssa14Region::Global;
};

// One row of the coefficient table (the paper's Table 2; PGV has period −1, PGA 0).
struct Bssa14Coefficients {
  Imt imt;
  double period;
  double e0, e1, e2, e3, e4, e5, e6, Mh;
  double c1, c2, c3, Mref, Rref, h, Dc3_global, Dc3_ChinaTurkey, Dc3_ItalyJapan;
  double c, Vc, Vref, f1, f3, f4, f5, f6, f7;
  double R1, R2, DphiR, DphiV, V1, V2, phi1, phi2, tau1, tau2;
};

// The table, PGV, PGA, then PSA by ascending period.
std::span<const Bssa14Coefficients> bssa14_coefficients();
// The table's numeric columns by their names in the paper (period included).
using Bssa14Column = std::pair<std::string_view, double Bssa14Coefficients::*>;
extern const std::array<Bssa14Column, 37> kBssa14Columns;

inline constexpr Component kBssa14Component = Component::RotD50;

// The prediction for one measure; a PSA period between tabulated ones is interpolated
// (period_interpolation.h).
Prediction bssa14(const Bssa14Input& in, const Measure& m);

}  // namespace velmo::gmpe
