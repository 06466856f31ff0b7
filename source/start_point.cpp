/*
 * Moves an area's rupture start point within its plane by inverting to_fault_frame numerically.
 * move_start_point sets a target in the present frame, point_at solves for its coordinates, and
 * these are rounded to thousandths. The rounded point then goes back through frame_of, so the
 * returned edge distances belong to the coordinates actually returned.
 */
#include "source/start_point.h"

#include <array>
#include <cmath>
#include <numbers>

#include "source/thousandths.h"
#include "source/coord.h"

namespace velmo {

namespace {

constexpr double kRadius = 6365.0;  // km, the sphere of to_fault_frame
constexpr double kRadian = std::numbers::pi / 180.0;

using Vec3 = std::array<double, 3>;

// The point's coordinates in the frame of the area's present start point.
Vec3 frame_of(const AreaPlacement& a, const Vec3& p) {
  Vec3 f{};
  to_fault_frame(a.longitude, a.latitude, a.depth, a.strike, a.dip, p[0], p[1], p[2], f[0], f[1],
                 f[2]);
  return f;
}

// Solves frame_of(p) = target for p = (longitude, latitude, depth) by Newton's
// method, starting from the flat-Earth inverse of the frame.
Vec3 point_at(const AreaPlacement& a, const Vec3& target) {
  const double st = std::sin(a.strike * kRadian), ct = std::cos(a.strike * kRadian);
  const double sd = std::sin(a.dip * kRadian), cd = std::cos(a.dip * kRadian);
  // Undoes the dip rotation first, then the strike rotation, the reverse of the order in
  // to_fault_frame.
  const double p = cd * target[1] - sd * target[2];
  const double up = sd * target[1] + cd * target[2];
  const double east = st * target[0] - ct * p;
  const double north = ct * target[0] + st * p;
  Vec3 x{0, a.latitude + north / kRadius / kRadian, a.depth - up};
  // Needs the new latitude in x[1], since a degree of longitude shrinks with its cosine.
  x[0] = a.longitude + east / (kRadius * std::cos(x[1] * kRadian)) / kRadian;
  const Vec3 step{1e-6, 1e-6, 1e-6};
  for (int iter = 0; iter < 20; ++iter) {
    const Vec3 f = frame_of(a, x);
    Vec3 r{};
    for (int i = 0; i < 3; ++i) r[i] = f[i] - target[i];
    // The residual is in km. If 20 iterations do not reach the limit, the last estimate is
    // returned.
    if (std::abs(r[0]) + std::abs(r[1]) + std::abs(r[2]) < 1e-10) break;
    double jac[3][3];
    for (int j = 0; j < 3; ++j) {
      Vec3 y = x;
      y[j] += step[j];
      const Vec3 g = frame_of(a, y);
      for (int i = 0; i < 3; ++i) jac[i][j] = (g[i] - f[i]) / step[j];
    }
    // Cramer's rule for jac · dx = r.
    auto det = [](const double m[3][3]) {
      return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
             m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(jac);
    for (int j = 0; j < 3; ++j) {
      double m[3][3];
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) m[i][k] = k == j ? r[i] : jac[i][k];
      // jac and r stay fixed while x changes, so the components can be updated one at a time.
      x[j] -= det(m) / d;
    }
  }
  return x;
}

}  // namespace

StartPoint move_start_point(const AreaPlacement& a, double along_strike, double up_dip) {
  // A third component of 0 keeps the target in the area's plane; going from along_strike 5 to 8
  // asks for x = 3.
  const Vec3 exact = point_at(a, {along_strike - a.along_strike, up_dip - a.up_dip, 0.0});
  const Vec3 x{from_thousandths(to_thousandths(exact[0])),
               from_thousandths(to_thousandths(exact[1])),
               from_thousandths(to_thousandths(exact[2]))};
  const Vec3 f = frame_of(a, x);
  StartPoint s;
  s.longitude = to_thousandths(x[0]);
  s.latitude = to_thousandths(x[1]);
  s.depth = to_thousandths(x[2]);
  // If rounding puts the point at x = 3.0004 instead of 3, the distance is taken from 5 + 3.0004,
  // not from the requested 8.
  s.along_strike = to_thousandths(a.along_strike + f[0]);
  s.up_dip = to_thousandths(a.up_dip + f[1]);
  return s;
}

}  // namespace velmo
