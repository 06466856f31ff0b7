/*
 * Evaluates a log10 attenuation relation for PGA or PGV from a two-row coefficient table. The
 * measure picks the row, the site factor and the distance-dependent sigma are worked out in log10
 * units, and only the last step converts both results to natural logarithms. The table is also
 * exposed, with a list of named columns, for callers that read the coefficients.
 */
#include "gmpe/si_midorikawa1999.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmo::gmpe {

namespace {

using S = SiMidorikawa1999Coefficients;

// imt, a, h, d (crustal, interplate, intraslab), e, c, k, Mw cap, sigma (log10) near
// and far, X1, X2 (km), site factors at 400 and 800 m/s.
// clang-format off
constexpr SiMidorikawa1999Coefficients kTable[] = {
    {Imt::Pga, 0.50, 0.0043, 0, 0.01, 0.22, 0.61, 0.0055, 0.003, 8.3, 0.23, 0.20, 20, 30, 1.41, 1.25},
    {Imt::Pgv, 0.58, 0.0038, 0, -0.02, 0.12, -1.29, 0.0028, 0.002, 8.3, 0.23, 0.20, 20, 30, 1.41, 1.25},
};
// clang-format on

// The multiplicative site factor (log10) for Vs30 400, 600 or 800 m/s.
double log10_site_factor(const S& k, double vs30) {
  // Vs30 is compared exactly, so 600.5 is refused and not rounded to 600.
  if (vs30 == 600.0) return 0.0;
  if (vs30 == 400.0) return std::log10(k.amp400);
  if (vs30 == 800.0) return -std::log10(k.amp800);
  throw InputError("vs30", "sm99 takes only 400, 600 or 800 m/s");
}

double log10_sigma(const S& k, double x) {
  if (x <= k.X1) return k.sigma_log10_near;
  if (x >= k.X2) return k.sigma_log10_far;
  // At 25 km the fraction is log10(1.25) / log10(1.5), about 0.55, so sigma is 0.23 - 0.03 * 0.55,
  // about 0.2135. The branches above meet this line at X1 and X2 without a step.
  return k.sigma_log10_near -
         (k.sigma_log10_near - k.sigma_log10_far) * std::log10(x / k.X1) / std::log10(k.X2 / k.X1);
}

}  // namespace

std::span<const SiMidorikawa1999Coefficients> si_midorikawa1999_coefficients() {
  return kTable;
}

const std::array<SiMidorikawa1999Column, 15> kSiMidorikawa1999Columns = {
    SiMidorikawa1999Column{"a", &S::a},
    SiMidorikawa1999Column{"h", &S::h},
    SiMidorikawa1999Column{"d_crustal", &S::d_crustal},
    SiMidorikawa1999Column{"d_interplate", &S::d_interplate},
    SiMidorikawa1999Column{"d_intraplate", &S::d_intraplate},
    SiMidorikawa1999Column{"e", &S::e},
    SiMidorikawa1999Column{"c", &S::c},
    SiMidorikawa1999Column{"k", &S::k},
    SiMidorikawa1999Column{"Mw_cap", &S::Mw_cap},
    SiMidorikawa1999Column{"sigma_log10_near", &S::sigma_log10_near},
    SiMidorikawa1999Column{"sigma_log10_far", &S::sigma_log10_far},
    SiMidorikawa1999Column{"X1", &S::X1},
    SiMidorikawa1999Column{"X2", &S::X2},
    SiMidorikawa1999Column{"amp400", &S::amp400},
    SiMidorikawa1999Column{"amp800", &S::amp800},
};

Prediction si_midorikawa1999(const SiMidorikawa1999Input& in, const Measure& m) {
  if (m.imt == Imt::Psa) throw InputError("imt", "sm99 has no PSA");
  // Relies on the PGA row standing first in kTable and the PGV row second.
  const S& k = kTable[m.imt == Imt::Pga ? 0 : 1];
  const double mw = std::min(in.mw, k.Mw_cap);
  const double x = in.rrup;
  // The capped magnitude enters both the linear term and the near-source term. The latter is
  // positive, so the logarithm stays finite at a distance of 0.
  double log10_y = k.a * mw + k.h * in.depth + k.d_crustal + k.e -
                   std::log10(x + k.c * std::pow(10.0, 0.5 * mw)) - k.k * x +
                   log10_site_factor(k, in.vs30);
  // PGA comes out in cm/s² and is divided by gravity in log10 form; PGV is already in its output
  // unit.
  if (m.imt == Imt::Pga) log10_y -= std::log10(kStandardGravity);
  return {std::numbers::ln10 * log10_y, std::numbers::ln10 * log10_sigma(k, x)};
}

}  // namespace velmo::gmpe
