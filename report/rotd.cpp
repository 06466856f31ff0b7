/*
 * Finds the peak of two combined components at each rotation angle and reduces the 180 peaks to a
 * median and a maximum. Each pair of samples is treated as a point in the plane, and a peak is the
 * farthest reach of the points along a direction, so rotated_peaks tests only the hull from
 * extreme_points. pair_spectrum applies this to the oscillator responses, one period at a time.
 */
#include "report/rotd.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "report/response_spectrum.h"

namespace velmo {

namespace {

struct Point {
  double x, y;
};

// Positive when b lies to the left of the line from o to a, zero when the three are in line.
double cross(Point o, Point a, Point b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

const std::array<Point, kRotationAngles>& directions() {
  static const std::array<Point, kRotationAngles> d = [] {
    std::array<Point, kRotationAngles> out{};
    for (int t = 0; t < kRotationAngles; ++t) {
      const double a = t * std::numbers::pi / 180.0;
      out[t] = {std::cos(a), std::sin(a)};
    }
    out[90] = {0.0, 1.0};  // exact: component 2 itself
    return out;
  }();
  return d;
}

// The points that can hold the largest |p·d| for some direction d: the vertices
// of the convex hull of the points and their negatives. Points inside the
// octagon of the extremes in four directions are dropped first (they never
// reach beyond the hull), which leaves few for the hull itself.
std::vector<Point> extreme_points(std::span<const Point> p) {
  // The directions need not have unit length, since each projection is compared only with others
  // along the same direction.
  const Point dirs[4] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}};
  Point ext[4] = {};
  // Below any absolute value, so even points that are all zero set every extreme.
  double best[4] = {-1, -1, -1, -1};
  for (const Point& q : p)
    for (int i = 0; i < 4; ++i)
      if (const double v = std::fabs(q.x * dirs[i].x + q.y * dirs[i].y); v > best[i]) {
        best[i] = v;
        // Flipped to the positive side, so that ext[i] and its negative are opposite corners of
        // the octagon.
        ext[i] = q.x * dirs[i].x + q.y * dirs[i].y >= 0 ? q : Point{-q.x, -q.y};
      }
  // The octagon in counter-clockwise order: extremes by increasing direction angle.
  std::vector<Point> octagon;
  for (int i = 0; i < 8; ++i)
    octagon.push_back(i < 4 ? ext[i] : Point{-ext[i - 4].x, -ext[i - 4].y});
  std::vector<Point> candidates(octagon.begin(), octagon.end());
  for (const Point& q : p) {
    bool inside = true;  // on the left of (or on) every edge
    // Corners may coincide; such an edge gives a cross product of 0 and excludes nothing.
    for (std::size_t i = 0; i < 8 && inside; ++i)
      inside = cross(octagon[i], octagon[(i + 1) % 8], q) >= 0.0;
    if (!inside) {
      candidates.push_back(q);
      candidates.push_back({-q.x, -q.y});
    }
  }
  // Monotone-chain hull of the candidates.
  std::sort(candidates.begin(), candidates.end(),
            [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<Point> hull(2 * candidates.size() + 1);
  std::size_t k = 0;
  for (const Point& q : candidates) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], q) <= 0.0) --k;
    hull[k++] = q;
  }
  // The upper chain runs back from the second-last candidate. The bound lower keeps it from
  // removing points of the finished lower chain.
  for (std::size_t i = candidates.size() - 1, lower = k + 1; i-- > 0;) {
    const Point q = candidates[i];
    while (k >= lower && cross(hull[k - 2], hull[k - 1], q) <= 0.0) --k;
    hull[k++] = q;
  }
  // The upper chain ends on the starting point again, so the last entry is dropped.
  hull.resize(k > 1 ? k - 1 : k);
  return hull;
}

}  // namespace

std::array<double, kRotationAngles> rotated_peaks(std::span<const double> x,
                                                  std::span<const double> y) {
  const std::size_t n = std::max(x.size(), y.size());
  std::vector<Point> p(n);
  for (std::size_t k = 0; k < n; ++k) p[k] = {k < x.size() ? x[k] : 0.0, k < y.size() ? y[k] : 0.0};
  std::array<double, kRotationAngles> peaks{};
  const std::vector<Point> hull = n ? extreme_points(p) : std::vector<Point>{};
  for (int t = 0; t < kRotationAngles; ++t) {
    const Point d = directions()[t];
    for (const Point& q : hull) peaks[t] = std::max(peaks[t], std::fabs(q.x * d.x + q.y * d.y));
  }
  return peaks;
}

RotD rotd_of(const std::array<double, kRotationAngles>& peaks) {
  std::array<double, kRotationAngles> sorted = peaks;
  std::sort(sorted.begin(), sorted.end());
  constexpr int mid = kRotationAngles / 2;
  return {0.5 * (sorted[mid - 1] + sorted[mid]), sorted.back()};
}

PairSpectrum pair_spectrum(std::span<const double> acc1, std::span<const double> acc2, double dt,
                           std::span<const double> periods, double damping) {
  PairSpectrum s;
  const std::size_t n = std::max(acc1.size(), acc2.size());
  std::vector<double> a1(acc1.begin(), acc1.end()), a2(acc2.begin(), acc2.end());
  // The records are padded, not the responses, so the shorter component's oscillator goes on
  // vibrating freely and u1 and u2 have equal length.
  a1.resize(n, 0.0);
  a2.resize(n, 0.0);
  std::vector<double> u1, u2;
  for (double period : periods) {
    u1.clear();
    u2.clear();
    step_oscillator(a1, dt, period, damping, [&](double u) { u1.push_back(u); });
    step_oscillator(a2, dt, period, damping, [&](double u) { u2.push_back(u); });
    const auto peaks = rotated_peaks(u1, u2);
    const double w = 2.0 * std::numbers::pi / period;
    const RotD r = rotd_of(peaks);
    s.rotd50.push_back(w * w * r.rotd50);
    s.rotd100.push_back(w * w * r.rotd100);
    // Angles 0 and 90 are the components as recorded, so this equals √(w²·peaks[0] ·
    // w²·peaks[90]).
    s.geomean.push_back(w * w * std::sqrt(peaks[0] * peaks[90]));
  }
  return s;
}

}  // namespace velmo
