/*
 * Builds the layers of a generic profile in two passes through scaled_profile. The first, with
 * ratio 1, is measured for its own Vs30; the second uses the ratio of the wanted Vs30 to that
 * measurement.
 */
#include "sites/generic_profile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tool/number_text.h"

namespace velmo {

namespace {

constexpr double kTopM = 30.0, kTaperEndM = 1000.0, kBottomM = 8000.0;
constexpr double kHalfSpaceVs = 3500.0;  // m/s
constexpr int kLayersBelowOneMetre = 80;

// The scale factor of the velocity at `depth_m` for the ratio `r`.
double scale_at(double depth_m, double r) {
  if (depth_m <= kTopM) return r;
  if (depth_m >= kTaperEndM) return 1.0;
  // The weight falls from 1 at 30 m to 0 at 1 km. At about 173 m, halfway in log depth, it is 0.5,
  // so a ratio of 0.64 scales the velocity by 0.8.
  const double w = 1.0 - std::log(depth_m / kTopM) / std::log(kTaperEndM / kTopM);
  return std::pow(r, w);
}

// The travel time through [z0, z1] of the profile scaled by r (midpoint rule in
// log depth, 64 steps).
double travel_time(double z0, double z1, double r) {
  constexpr int kSteps = 64;
  const double l0 = std::log(z0), l1 = std::log(z1);
  double t = 0.0;
  for (int i = 0; i < kSteps; ++i) {
    const double l = l0 + (l1 - l0) * (i + 0.5) / kSteps;
    const double z = std::exp(l);
    // A step dl in log depth is z·dl metres, hence the factor z. Both ends must be above zero for
    // the logarithm, so the first metre is handled apart in scaled_profile.
    t += z * ((l1 - l0) / kSteps) / (generic_rock_velocity(z) * scale_at(z, r));
  }
  return t;
}

// The layer boundaries below the first metre: geometric from 1 m to 8 km, with 30 m
// and 1 km among them.
std::vector<double> boundaries() {
  std::vector<double> z;
  for (int i = 0; i <= kLayersBelowOneMetre; ++i)
    z.push_back(std::pow(kBottomM, static_cast<double>(i) / kLayersBelowOneMetre));
  // Moving the nearest boundary rather than inserting one keeps the layer count at 80; the one
  // near 29.1 m becomes 30 m.
  for (double fixed : {kTopM, kTaperEndM}) {
    auto nearest = std::min_element(z.begin(), z.end(), [&](double a, double b) {
      return std::fabs(std::log(a / fixed)) < std::fabs(std::log(b / fixed));
    });
    *nearest = fixed;
  }
  return z;
}

SoilLayer layer_of(double thickness, double vs) {
  const double kms = vs / 1000.0;
  return {thickness, vs, std::min(2.8, 1.8 + 0.25 * kms), 1.0 / (2.0 * 50.0 * kms)};
}

SiteProfile scaled_profile(double r) {
  SiteProfile p;
  p.layers.push_back(layer_of(1.0, generic_rock_velocity(0.5) * r));
  const std::vector<double> z = boundaries();
  for (std::size_t i = 0; i + 1 < z.size(); ++i) {
    const double h = z[i + 1] - z[i];
    // Thickness over travel time gives the one velocity that keeps the layer's travel time
    // unchanged.
    p.layers.push_back(layer_of(h, h / travel_time(z[i], z[i + 1], r)));
  }
  p.half_space = layer_of(0.0, kHalfSpaceVs);
  return p;
}

}  // namespace

std::string generic_vs30_problem(double vs30) {
  // NaN fails both comparisons and so gets the message too.
  if (vs30 >= kGenericLowestVs30 && vs30 <= kGenericHighestVs30) return {};
  return "the generic profiles are made for a Vs30 from " + shortest_text(kGenericLowestVs30) +
         " to " + shortest_text(kGenericHighestVs30) + " m/s, not " + shortest_text(vs30);
}

double generic_rock_velocity(double depth_m) {
  const double z = depth_m / 1000.0;
  double v = 0.0;
  if (z <= 0.001) v = 0.245;
  else if (z <= 0.03) v = 2.206 * std::pow(z, 0.272);
  else if (z <= 0.19) v = 3.542 * std::pow(z, 0.407);
  else if (z <= 4.0) v = 2.505 * std::pow(z, 0.199);
  else if (z <= 8.0) v = 2.927 * std::pow(z, 0.086);
  else v = 3.5;
  return v * 1000.0;
}

SiteProfile generic_profile(double vs30) {
  // Measured on the layers rather than on the formula, so the error of the layering cancels and
  // the scaled Vs30 comes out as asked.
  const double reference = average_velocity(scaled_profile(1.0), kTopM);
  return scaled_profile(vs30 / reference);
}

}  // namespace velmo
