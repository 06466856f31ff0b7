// The relations and their sources (M0 in N·m, S in km²; docs/source-model.md):
//
// clang-format off
//   quantity             relation                                    source
//   Mw                   (log10 M0 − 9.1)/1.5                        Hanks & Kanamori 1979
//   S(M0), M0 < 7.5e18   2.23e-15 (M0·1e7)^(2/3)                     Somerville et al. 1999
//   S(M0), to 1.8e20     4.24e-11 (M0·1e7)^(1/2)                     the recipe's second stage
//   S(M0), M0 ≥ 1.8e20   1.0e-17 M0                                  Murotani et al. 2015
//   μ, D, R              ρβ², M0/(μS), √(S/π)
//   Δσ, M0 < 1.8e20      (7/16) M0/R³                                Eshelby 1957
//   Δσ, M0 ≥ 1.8e20      3.1 MPa                                     Fujii & Matsu'ura 2000
//   A                    2.46e10 (M0·1e7)^(1/3)                      Dan et al. 2001
//   r, M0 < 1.8e20       (7π/4) (M0/(A R)) β²                        Boatwright 1988
//   Sa, M0 < 1.8e20      πr², kept within 0.1–0.4 S (clamped)
//   Sa, M0 ≥ 1.8e20      0.22 S                                      Somerville et al. 1999
//   Δσa                  (S/Sa) Δσ                                   Madariaga 1979
//   Da                   2D                                          Somerville et al. 1999
//   M0a                  μ Da Sa, at most 0.8 M0
//   M0a_i                M0a Sa_i^(3/2) / Σ Sa_j^(3/2)
//   Sb, M0b, Db          S − Sa, M0 − M0a, M0b/(μ Sb)
//   Vr                   0.72 β                                      Geller 1976
//   τ (recipe)           0.5 W/Vr                                    Day 1982
//   τ (scaling, default) 2.03e-9 (M0·1e7)^(1/3), M0 the area's           Somerville et al. 1999
//   Aa_i                 4πβ² r_i Δσa, r_i = √(Sa_i/π)                the recipe's asperity level
//   σb                   (Db/W)(√π/Da) r Σγi³ Δσa, γi = r_i/r         the recipe's background stress
//   Ab                   4πβ² √(Sb/π) σb
//   levels made          Aa_i, Ab scaled by A/√(ΣAa_i² + Ab²): they add up to A
// clang-format on
#include "source_model/source_relations.h"

#include <cmath>
#include <numbers>

#include "source/fault_metrics.h"

namespace velmo {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kKm2 = 1.0e6;  // m² in a km²
constexpr double kKm = 1.0e3;   // m in a km

// μ·Da·Sa may be at most this share of M0.
constexpr double kAsperityMomentLimit = 0.8;
constexpr double kAsperityShare = 0.22;
constexpr double kLeastAsperityShare = 0.1, kMostAsperityShare = 0.4;

}  // namespace

double mw_from_moment(double moment) { return moment_magnitude(moment); }

double moment_from_mw(double mw) { return moment_of_magnitude(mw); }

ScalingStage scaling_stage(double moment) {
  if (moment < kFirstStageEnd) return ScalingStage::Somerville;
  if (moment < kSecondStageEnd) return ScalingStage::SecondStage;
  return ScalingStage::Murotani;
}

double scaling_area(double moment) {
  switch (scaling_stage(moment)) {
    case ScalingStage::Somerville:
      return 2.23e-15 * std::pow(moment * 1.0e7, 2.0 / 3.0);
    case ScalingStage::SecondStage:
      return 4.24e-11 * std::sqrt(moment * 1.0e7);
    case ScalingStage::Murotani:
      break;
  }
  return 1.0e-17 * moment;
}

double moment_from_area(double area) {
  const double first = std::pow(area / 2.23e-15, 1.5) / 1.0e7;
  if (first < kFirstStageEnd) return first;
  const double second = std::pow(area / 4.24e-11, 2.0) / 1.0e7;
  if (second < kSecondStageEnd) return second;
  return area / 1.0e-17;
}

SourceParameters characterize(double moment, double area, double density, double shear_velocity) {
  SourceParameters p;
  p.moment = moment;
  p.mw = mw_from_moment(moment);
  p.area = area;
  p.scaling_area = scaling_area(moment);
  p.stage = scaling_stage(moment);
  const double beta = shear_velocity * kKm;  // m/s
  p.rigidity = density * 1.0e3 * beta * beta;
  p.slip = moment / (p.rigidity * (area * kKm2));
  p.radius = std::sqrt(area / kPi);
  p.short_period_level = 2.46e10 * std::cbrt(moment * 1.0e7);
  const bool large = moment >= kSecondStageEnd;
  const double radius_m = p.radius * kKm;
  p.stress_drop = large ? 3.1 : (7.0 / 16.0) * moment / (radius_m * radius_m * radius_m) / 1.0e6;
  if (large) {
    p.asperity_area = kAsperityShare * area;
  } else {
    const double r_m =
        (7.0 * kPi / 4.0) * (moment / (p.short_period_level * radius_m)) * (beta * beta);
    p.asperity_radius = r_m / kKm;
    p.asperity_area_from_level = kPi * p.asperity_radius * p.asperity_radius;
    p.asperity_area = p.asperity_area_from_level;
    // Clamped rather than reset to 0.22 S, so that Sa/S and Δσa do not jump where πr²
    // crosses a bound.
    if (p.asperity_area > kMostAsperityShare * area) {
      p.asperity_area = kMostAsperityShare * area;
      p.asperity_area_fallback = true;
    } else if (p.asperity_area < kLeastAsperityShare * area) {
      p.asperity_area = kLeastAsperityShare * area;
      p.asperity_area_fallback = true;
    }
  }
  p.asperity_stress_drop = (area / p.asperity_area) * p.stress_drop;
  p.asperity_slip = 2.0 * p.slip;
  p.asperity_moment = p.rigidity * p.asperity_slip * (p.asperity_area * kKm2);
  if (p.asperity_moment > kAsperityMomentLimit * moment) {
    p.asperity_moment = kAsperityMomentLimit * moment;
    p.asperity_moment_clipped = true;
  }
  p.background_area = area - p.asperity_area;
  p.background_moment = moment - p.asperity_moment;
  p.background_slip = p.background_moment / (p.rigidity * (p.background_area * kKm2));
  p.rupture_velocity = 0.72 * shear_velocity;
  return p;
}

double rise_time(double width, double rupture_velocity) {
  return 0.5 * width / rupture_velocity;
}

double scaling_rise_time(double moment) { return 2.03e-9 * std::cbrt(moment * 1.0e7); }

AreaLevels recipe_levels(const SourceParameters& p, const std::vector<double>& asperity_areas,
                         double width, double shear_velocity) {
  const double beta = shear_velocity * kKm;
  const double brune = 4.0 * kPi * beta * beta;  // A = 4πβ² r Δσ, r in m, Δσ in Pa
  const double r = std::sqrt(p.asperity_area / kPi) * kKm;
  double cubes = 0.0;
  AreaLevels l;
  for (double a : asperity_areas) {
    const double ri = std::sqrt(a / kPi) * kKm;
    cubes += std::pow(ri / r, 3.0);
    l.asperities.push_back(brune * ri * p.asperity_stress_drop * 1.0e6);
  }
  const double background_stress =
      (p.background_slip / (width * kKm)) * (std::sqrt(kPi) / p.asperity_slip) * r * cubes *
      p.asperity_stress_drop;
  l.background_stress_drop = background_stress;
  l.background = brune * std::sqrt(p.background_area / kPi) * kKm * background_stress * 1.0e6;
  double sum = l.background * l.background;
  for (double a : l.asperities) sum += a * a;
  l.recipe_total = std::sqrt(sum);
  const double scale = p.short_period_level / l.recipe_total;
  for (double& a : l.asperities) a *= scale;
  l.background *= scale;
  return l;
}

std::vector<double> asperity_moments(double asperity_moment, const std::vector<double>& areas) {
  double sum = 0.0;
  for (double a : areas) sum += std::pow(a, 1.5);
  std::vector<double> out;
  for (double a : areas) out.push_back(asperity_moment * std::pow(a, 1.5) / sum);
  return out;
}

}  // namespace velmo
