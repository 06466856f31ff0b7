/*
 * Turns one acceleration record into velocity, displacement, a peak and energy measures. The
 * motion path runs the trapezoidal integral twice, fits a cubic to the resulting displacement and
 * subtracts the fit and its derivative. The energy path is separate: a cumulative curve of squared
 * acceleration is normalised, then inverted by interpolation at the two levels that bound the
 * significant duration. Nothing is kept between calls.
 */
#include "tool/motion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace velmo {

namespace {

// Trapezoidal running integral of x, starting at 0.
void integrate(std::span<const double> x, double dt, std::vector<double>& out) {
  out.assign(x.size(), 0.0);
  double sum = 0.0;
  for (std::size_t k = 1; k < x.size(); ++k) {
    sum += 0.5 * (x[k - 1] + x[k]) * dt;
    out[k] = sum;
  }
}

// The least-squares cubic through equally spaced samples x[k], k = 0..n−1,
// written in Legendre polynomials of u = 2k/(n−1) − 1 ∈ [−1, 1], a basis in
// which the normal equations stay well conditioned. Fewer than four samples get
// the polynomial of degree n − 1 through them.
class CubicFit {
 public:
  // Accumulates the normal equations in a, whose column m_ is the right-hand side, and solves them
  // into coef_. Without samples m_ stays 0, so value() and slope() give 0.
  explicit CubicFit(std::span<const double> x) : n_(x.size()) {
    if (n_ == 0) return;
    // More unknowns than samples would leave the system singular.
    m_ = static_cast<int>(std::min<std::size_t>(4, n_));
    double a[4][5] = {};
    for (std::size_t k = 0; k < n_; ++k) {
      double p[4];
      basis(u(k), p);
      for (int i = 0; i < m_; ++i) {
        for (int j = 0; j < m_; ++j) a[i][j] += p[i] * p[j];
        a[i][m_] += p[i] * x[k];
      }
    }
    // Gaussian elimination with partial pivoting.
    for (int c = 0; c < m_; ++c) {
      int pivot = c;
      for (int r = c + 1; r < m_; ++r)
        if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
      if (pivot != c)
        for (int j = 0; j <= m_; ++j) std::swap(a[c][j], a[pivot][j]);
      for (int r = c + 1; r < m_; ++r) {
        const double f = a[r][c] / a[c][c];
        for (int j = c; j <= m_; ++j) a[r][j] -= f * a[c][j];
      }
    }
    // Back substitution runs from the last unknown up, as each row needs the coefficients after
    // it.
    for (int c = m_ - 1; c >= 0; --c) {
      double s = a[c][m_];
      for (int j = c + 1; j < m_; ++j) s -= a[c][j] * coef_[j];
      coef_[c] = s / a[c][c];
    }
  }

  double value(std::size_t k) const {
    double p[4];
    basis(u(k), p);
    double s = 0.0;
    for (int i = 0; i < m_; ++i) s += coef_[i] * p[i];
    return s;
  }

  // d/dt of the fit at sample k, for samples dt apart.
  double slope(std::size_t k, double dt) const {
    if (n_ < 2) return 0.0;
    const double v = u(k);
    const double d[4] = {0.0, 1.0, 3.0 * v, (15.0 * v * v - 3.0) / 2.0};
    double s = 0.0;
    for (int i = 0; i < m_; ++i) s += coef_[i] * d[i];
    // Chain rule: u moves by 2/(n−1) per sample. With n = 5 and dt = 0.01 the factor is 2/0.04 =
    // 50.
    return s * 2.0 / (static_cast<double>(n_ - 1) * dt);
  }

 private:
  std::size_t n_;
  int m_ = 0;
  double coef_[4] = {};

  double u(std::size_t k) const {
    // Five samples map to −1, −0.5, 0, 0.5 and 1; a single one has no width to divide by and gets
    // 0.
    return n_ > 1 ? 2.0 * static_cast<double>(k) / static_cast<double>(n_ - 1) - 1.0 : 0.0;
  }
  static void basis(double v, double p[4]) {
    p[0] = 1.0;
    p[1] = v;
    p[2] = (3.0 * v * v - 1.0) / 2.0;
    p[3] = (5.0 * v * v * v - 3.0 * v) / 2.0;
  }
};

}  // namespace

void integrate_motion(std::span<const double> acc, double dt, std::vector<double>& vel,
                      std::vector<double>& disp) {
  integrate(acc, dt, vel);
  integrate(vel, dt, disp);
  // The fit keeps only its coefficients, so the loop may overwrite disp while evaluating it.
  const CubicFit fit(disp);
  for (std::size_t k = 0; k < disp.size(); ++k) {
    vel[k] -= fit.slope(k, dt);
    disp[k] -= fit.value(k);
  }
}

Peak peak_of(std::span<const double> x, double dt) {
  Peak p;
  for (std::size_t k = 0; k < x.size(); ++k) {
    // The strict comparison keeps the first of equal peaks and passes over NaN samples. An empty
    // record gives 0 at time 0.
    if (std::fabs(x[k]) > p.value) {
      p.value = std::fabs(x[k]);
      p.time = static_cast<double>(k) * dt;
    }
  }
  return p;
}

double arias_intensity(std::span<const double> acc, double dt) {
  double sum = 0.0;  // ∫a²dt in (cm/s²)²·s
  for (std::size_t k = 1; k < acc.size(); ++k)
    sum += 0.5 * (acc[k - 1] * acc[k - 1] + acc[k] * acc[k]) * dt;
  // cm/s² → m/s²: the square scales by 1e-4.
  return std::numbers::pi / (2.0 * kStandardGravity) * sum * 1e-4;
}

std::vector<double> husid_curve(std::span<const double> acc, double dt) {
  std::vector<double> h(acc.size(), 0.0);
  double sum = 0.0;
  for (std::size_t k = 1; k < acc.size(); ++k) {
    sum += 0.5 * (acc[k - 1] * acc[k - 1] + acc[k] * acc[k]) * dt;
    h[k] = sum;
  }
  // The negated test also catches a NaN sum. It must come before back(), since an empty record has
  // sum 0 and leaves here.
  if (!(sum > 0.0) || !std::isfinite(sum)) return {};
  for (double& v : h) v /= sum;
  h.back() = 1.0;
  return h;
}

double husid_time(std::span<const double> husid, double dt, double fraction) {
  if (husid.empty()) return std::numeric_limits<double>::quiet_NaN();
  // The binary search needs a non-decreasing curve, which husid_curve ensures by adding only
  // squares.
  const auto it = std::lower_bound(husid.begin(), husid.end(), fraction);
  if (it == husid.begin()) return 0.0;
  if (it == husid.end()) return static_cast<double>(husid.size() - 1) * dt;
  const std::size_t k = static_cast<std::size_t>(it - husid.begin());
  const double h0 = husid[k - 1];
  const double h1 = husid[k];
  // Here h0 < fraction <= h1, so the divisor is positive. For the curve 0, 0.2, 0.6 with fraction
  // 0.5 and dt 0.01, k is 2 and the time is (1 + 0.3/0.4)·0.01 = 0.0175 s.
  return (static_cast<double>(k - 1) + (fraction - h0) / (h1 - h0)) * dt;
}

SignificantDuration significant_duration(std::span<const double> husid, double dt) {
  return {husid_time(husid, dt, 0.05), husid_time(husid, dt, 0.95)};
}

}  // namespace velmo
