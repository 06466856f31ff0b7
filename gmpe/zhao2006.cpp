/*
 * Evaluates a natural-log attenuation relation for PGA and PSA from a table with one row per
 * measure or period. PGA uses the first row directly; PSA goes through at_period, which asks for
 * one row or for the two rows around the period. Each row is computed by the same function, which
 * adds source, distance, depth, mechanism and site terms and converts the result to g. Vs30 acts
 * only through its site class, so the median jumps at class limits and is constant within a class.
 */
#include "gmpe/zhao2006.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gmpe/period_interpolation.h"

namespace velmo::gmpe {

namespace {

using Z = Zhao2006Coefficients;

// imt, period, a, b, c, d, e, FR, CH, C1–C4, σ, QC, WC, τC.
// clang-format off
constexpr Zhao2006Coefficients kTable[] = {
    {Imt::Pga, 0, 1.101, -0.00564, 0.0055, 1.08, 0.01412, 0.251, 0.293, 1.111, 1.344, 1.355, 1.42, 0.604, 0, 0, 0.303},
    {Imt::Psa, 0.05, 1.076, -0.00671, 0.0075, 1.06, 0.01463, 0.251, 0.939, 1.684, 1.793, 1.747, 1.814, 0.64, 0, 0, 0.326},
    {Imt::Psa, 0.1, 1.118, -0.00787, 0.009, 1.083, 0.01423, 0.24, 1.499, 2.061, 2.135, 2.031, 2.082, 0.694, 0, 0, 0.342},
    {Imt::Psa, 0.15, 1.134, -0.00722, 0.01, 1.053, 0.01509, 0.251, 1.462, 1.916, 2.168, 2.052, 2.113, 0.702, 0, 0, 0.331},
    {Imt::Psa, 0.2, 1.147, -0.00659, 0.012, 1.014, 0.01462, 0.26, 1.28, 1.669, 2.085, 2.001, 2.03, 0.692, 0, 0, 0.312},
    {Imt::Psa, 0.25, 1.149, -0.0059, 0.014, 0.966, 0.01459, 0.269, 1.121, 1.468, 1.942, 1.941, 1.937, 0.682, 0, 0, 0.298},
    {Imt::Psa, 0.3, 1.163, -0.0052, 0.015, 0.934, 0.01458, 0.259, 0.852, 1.172, 1.683, 1.808, 1.77, 0.67, 0, 0, 0.3},
    {Imt::Psa, 0.4, 1.2, -0.00422, 0.01, 0.959, 0.01257, 0.248, 0.365, 0.655, 1.127, 1.482, 1.397, 0.659, 0, 0, 0.346},
    {Imt::Psa, 0.5, 1.25, -0.00338, 0.006, 1.008, 0.01114, 0.247, -0.207, 0.071, 0.515, 0.934, 0.955, 0.653, -0.0126, 0.0116, 0.338},
    {Imt::Psa, 0.6, 1.293, -0.00282, 0.003, 1.088, 0.01019, 0.233, -0.705, -0.429, -0.003, 0.394, 0.559, 0.653, -0.0329, 0.0202, 0.349},
    {Imt::Psa, 0.7, 1.336, -0.00258, 0.0025, 1.084, 0.00979, 0.22, -1.144, -0.866, -0.449, -0.111, 0.188, 0.652, -0.0501, 0.0274, 0.351},
    {Imt::Psa, 0.8, 1.386, -0.00242, 0.0022, 1.088, 0.00944, 0.232, -1.609, -1.325, -0.928, -0.62, -0.246, 0.647, -0.065, 0.0336, 0.356},
    {Imt::Psa, 0.9, 1.433, -0.00232, 0.002, 1.109, 0.00972, 0.22, -2.023, -1.732, -1.349, -1.066, -0.643, 0.653, -0.0781, 0.0391, 0.348},
    {Imt::Psa, 1, 1.479, -0.0022, 0.002, 1.115, 0.01005, 0.211, -2.451, -2.152, -1.776, -1.523, -1.084, 0.657, -0.0899, 0.044, 0.338},
    {Imt::Psa, 1.25, 1.551, -0.00207, 0.002, 1.083, 0.01003, 0.251, -3.243, -2.923, -2.542, -2.327, -1.936, 0.66, -0.1148, 0.0545, 0.313},
    {Imt::Psa, 1.5, 1.621, -0.00224, 0.002, 1.091, 0.00928, 0.248, -3.888, -3.548, -3.169, -2.979, -2.661, 0.664, -0.1351, 0.063, 0.306},
    {Imt::Psa, 2, 1.694, -0.00201, 0.0025, 1.055, 0.00833, 0.263, -4.783, -4.41, -4.039, -3.871, -3.64, 0.669, -0.1672, 0.0764, 0.283},
    {Imt::Psa, 2.5, 1.748, -0.00187, 0.0028, 1.052, 0.00776, 0.262, -5.444, -5.049, -4.698, -4.496, -4.341, 0.671, -0.1921, 0.0869, 0.287},
    {Imt::Psa, 3, 1.759, -0.00147, 0.0032, 1.025, 0.00644, 0.307, -5.839, -5.431, -5.089, -4.893, -4.758, 0.667, -0.2124, 0.0954, 0.278},
    {Imt::Psa, 4, 1.826, -0.00195, 0.004, 1.044, 0.0059, 0.353, -6.598, -6.181, -5.882, -5.698, -5.588, 0.647, -0.2445, 0.1088, 0.273},
    {Imt::Psa, 5, 1.825, -0.00237, 0.005, 1.065, 0.0051, 0.248, -6.752, -6.347, -6.051, -5.873, -5.798, 0.643, -0.2694, 0.1193, 0.275},
};
// clang-format on

constexpr std::size_t kPga = 0, kFirstPsa = 1;
// Focal depth at which the depth term starts to grow.
constexpr double kHc = 15.0;         // km
// Deeper events are treated as if they were at this depth.
constexpr double kMaxDepth = 125.0;  // km
// Reference magnitude of the quadratic magnitude correction.
constexpr double kMc = 6.3;

double site_coefficient(const Z& k, double vs30) {
  switch (zhao2006_site_class(vs30)) {
    case Zhao2006SiteClass::HardRock:
      return k.CH;
    case Zhao2006SiteClass::I:
      return k.C1;
    case Zhao2006SiteClass::II:
      return k.C2;
    case Zhao2006SiteClass::III:
      return k.C3;
    case Zhao2006SiteClass::IV:
      return k.C4;
  }
  return k.CH;
}

Prediction predict_row(const Z& k, const Zhao2006Input& in) {
  const double h = std::clamp(in.depth, 0.0, kMaxDepth);
  // The term is zero at 15 km, so it starts without a jump. A depth of 150 km is first clamped to
  // 125 km and contributes e * 110.
  const double depth_term = h >= kHc ? k.e * (h - kHc) : 0.0;
  // Both limits are exclusive: a rake of 90 adds FR, while 45, 135, a normal mechanism or an
  // absent rake adds nothing.
  const bool reverse = in.rake && *in.rake > 45.0 && *in.rake < 135.0;
  // The exponential part is positive for each row, so the logarithm below stays finite even at a
  // distance of 0.
  const double r = in.rrup + k.c * std::exp(k.d * in.mw);
  const double dm = in.mw - kMc;
  // QC and WC are zero for PGA and up to 0.4 s, where the quadratic correction vanishes. At 1 s
  // and Mw 7.3, dm is 1 and the correction is -0.0899 + 0.044 = -0.0459.
  const double ln_cm = k.a * in.mw + k.b * in.rrup - std::log(r) + depth_term +
                       (reverse ? k.FR : 0.0) + site_coefficient(k, in.vs30) + k.QC * dm * dm +
                       k.WC;
  // Subtracting ln 980.665 turns cm/s² into g. The two deviations combine as a root of squares:
  // for PGA, 0.604 and 0.303 give about 0.676.
  return {ln_cm - std::log(kStandardGravity), std::sqrt(k.sigma * k.sigma + k.tauC * k.tauC)};
}

std::vector<double> psa_periods() {
  std::vector<double> periods;
  // Skips the PGA row, so entry i of the result belongs to kTable[kFirstPsa + i]; the lambda in
  // zhao2006 depends on this offset.
  for (std::size_t i = kFirstPsa; i < std::size(kTable); ++i) periods.push_back(kTable[i].period);
  return periods;
}

}  // namespace

Zhao2006SiteClass zhao2006_site_class(double vs30) {
  // Each limit belongs to the softer class: 600 m/s is class II and 300 m/s is class III, while
  // 760 m/s is class I. The tests must run from the highest limit down.
  if (vs30 > 1100.0) return Zhao2006SiteClass::HardRock;
  if (vs30 > 600.0) return Zhao2006SiteClass::I;
  if (vs30 > 300.0) return Zhao2006SiteClass::II;
  if (vs30 > 200.0) return Zhao2006SiteClass::III;
  return Zhao2006SiteClass::IV;
}

std::span<const Zhao2006Coefficients> zhao2006_coefficients() {
  return kTable;
}

const std::array<Zhao2006Column, 16> kZhao2006Columns = {
    Zhao2006Column{"period", &Z::period}, Zhao2006Column{"a", &Z::a},
    Zhao2006Column{"b", &Z::b},           Zhao2006Column{"c", &Z::c},
    Zhao2006Column{"d", &Z::d},           Zhao2006Column{"e", &Z::e},
    Zhao2006Column{"FR", &Z::FR},         Zhao2006Column{"CH", &Z::CH},
    Zhao2006Column{"C1", &Z::C1},         Zhao2006Column{"C2", &Z::C2},
    Zhao2006Column{"C3", &Z::C3},         Zhao2006Column{"C4", &Z::C4},
    Zhao2006Column{"sigma", &Z::sigma},   Zhao2006Column{"QC", &Z::QC},
    Zhao2006Column{"WC", &Z::WC},         Zhao2006Column{"tauC", &Z::tauC},
};

Prediction zhao2006(const Zhao2006Input& in, const Measure& m) {
  if (m.imt == Imt::Pgv) throw InputError("imt", "zhao2006 has no PGV");
  if (m.imt == Imt::Pga) return predict_row(kTable[kPga], in);
  // Built on the first PSA call and kept, since the table is constant. at_period needs the periods
  // ascending, so PSA rows must stay sorted in kTable.
  static const std::vector<double> periods = psa_periods();
  return at_period(periods, m.period,
                   [&](std::size_t i) { return predict_row(kTable[kFirstPsa + i], in); });
}

}  // namespace velmo::gmpe
