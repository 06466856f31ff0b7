// The relations of a characterized source: from a fault's size and a moment to the
// average and asperity values of its slip, stress drop and moment.
//
// Conventions. M0 in N·m, areas S in km², lengths in km, slips in m, stresses in MPa,
// the short-period level A in N·m/s², density in g/cm³, shear velocity β and rupture
// velocity in km/s, rigidity μ = ρβ² in Pa. Every relation, with its source, is in
// the table at the top of source_relations.cpp and in docs/source-model.md.
#pragma once

#include <string>
#include <vector>

namespace velmo {

// Moment magnitude and moment: Mw = (log10 M0 − 9.1)/1.5.
double mw_from_moment(double moment);
double moment_from_mw(double mw);

// The three stages of the area–moment scaling.
enum class ScalingStage { Somerville, SecondStage, Murotani };
constexpr double kFirstStageEnd = 7.5e18;   // N·m
constexpr double kSecondStageEnd = 1.8e20;  // N·m
ScalingStage scaling_stage(double moment);

// The fault area S(M0) of the scaling, and the moment of a fault area (the stage whose
// relation gives a moment inside it, tried from the first).
double scaling_area(double moment);
double moment_from_area(double area);

// The values derived from the fault's own area and moment.
struct SourceParameters {
  double moment = 0, mw = 0;  // N·m; the event's
  double area = 0;            // S = L·W, km²
  double scaling_area = 0;    // S(M0) of the scaling, km²
  ScalingStage stage = ScalingStage::Somerville;
  double rigidity = 0;                   // μ, Pa
  double slip = 0;                       // D, m
  double radius = 0;                     // R = √(S/π), km
  double stress_drop = 0;                // Δσ, MPa
  double short_period_level = 0;         // A, N·m/s²
  double asperity_radius = 0;            // r from A, km (0 above the second stage)
  double asperity_area_from_level = 0;   // πr², km² (0 above the second stage)
  double asperity_area = 0;              // Sa, km²
  bool asperity_area_fallback = false;   // πr² outside 0.1–0.4 S: Sa clamped to the bound
  double asperity_stress_drop = 0;       // Δσa, MPa
  double asperity_slip = 0;              // Da, m
  double asperity_moment = 0;            // M0a, N·m
  bool asperity_moment_clipped = false;  // μ·Da·Sa above 0.8 M0: 0.8 M0 instead
  double background_area = 0;            // Sb, km²
  double background_moment = 0;          // M0b, N·m
  double background_slip = 0;            // Db, m
  double rupture_velocity = 0;           // Vr, km/s
};

SourceParameters characterize(double moment, double area, double density, double shear_velocity);

// The rise time τ = 0.5·W/Vr of an area of width W (Day 1982).
double rise_time(double width, double rupture_velocity);

// The rise time of the scaling of a moment (N·m), 2.03e-9·(M0 in dyne·cm)^(1/3) s
// (Somerville et al. 1999): of each area's own moment, the summation's default.
double scaling_rise_time(double moment);

// The short-period levels (N·m/s²) each area is to make: the recipe's asperity levels
// 4πβ²·r_i·Δσa and background level 4πβ²·√(Sb/π)·σb, scaled together so that their
// incoherent sum √(Σ Aa_i² + Ab²) is the fault's A. `width` is the fault's (km).
struct AreaLevels {
  std::vector<double> asperities;     // one per asperity, in the order of the areas
  double background = 0;              // of the whole background
  double background_stress_drop = 0;  // σb, MPa
  double recipe_total = 0;            // √(Σ Aa_i² + Ab²) before the scaling
};
AreaLevels recipe_levels(const SourceParameters& p, const std::vector<double>& asperity_areas,
                         double width, double shear_velocity);

// The moment of asperity i of areas `areas`: M0a · Sa_i^{3/2} / Σ Sa_j^{3/2}.
std::vector<double> asperity_moments(double asperity_moment, const std::vector<double>& areas);

}  // namespace velmo
