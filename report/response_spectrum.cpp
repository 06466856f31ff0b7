#include "report/response_spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmo {

OscillatorStep oscillator_step(double period, double damping, double h) {
  const double w = 2.0 * std::numbers::pi / period;
  const double z = damping;
  const double root = std::sqrt(1.0 - z * z);
  const double wd = w * root;
  const double e = std::exp(-z * w * h);
  const double s = std::sin(wd * h);
  const double c = std::cos(wd * h);

  OscillatorStep k{};
  // Free vibration over h.
  k.a11 = e * (c + z / root * s);
  k.a12 = e * s / wd;
  k.a21 = -e * w / root * s;
  k.a22 = e * (c - z / root * s);

  // Forced part. For a(τ) = a0 + (a1 − a0)·τ/h the particular solution is
  // u_p(τ) = p0 + p1·τ with p1 = −(a1 − a0)/(ω²h) and p0 = −a0/ω² − 2ζp1/ω;
  // the homogeneous part starts from (u − p0, v − p1). Written as weights of a0
  // and a1: p0 = q0·a0 + q1·a1, p1 = r0·a0 + r1·a1.
  const double w2 = w * w;
  const double q0 = -1.0 / w2 - 2.0 * z / (w2 * w * h);
  const double q1 = 2.0 * z / (w2 * w * h);
  const double r0 = 1.0 / (w2 * h);
  const double r1 = -1.0 / (w2 * h);
  // u1 = a11(u − p0) + a12(v − p1) + p0 + p1·h,  v1 = a21(u − p0) + a22(v − p1) + p1.
  k.b11 = (1.0 - k.a11) * q0 + (h - k.a12) * r0;
  k.b12 = (1.0 - k.a11) * q1 + (h - k.a12) * r1;
  k.b21 = -k.a21 * q0 + (1.0 - k.a22) * r0;
  k.b22 = -k.a21 * q1 + (1.0 - k.a22) * r1;
  return k;
}

int oscillator_substeps(double dt, double period) {
  return std::max(1, static_cast<int>(std::ceil(10.0 * dt / period - 1e-9)));
}

double peak_relative_displacement(std::span<const double> acc, double dt, double period,
                                  double damping) {
  double peak = 0.0;
  step_oscillator(acc, dt, period, damping, [&](double u) { peak = std::max(peak, std::fabs(u)); });
  return peak;
}

double pseudo_acceleration(std::span<const double> acc, double dt, double period, double damping) {
  const double w = 2.0 * std::numbers::pi / period;
  return w * w * peak_relative_displacement(acc, dt, period, damping);
}

void response_spectrum(std::span<const double> acc, double dt, std::span<const double> periods,
                       double damping, std::span<double> psa) {
  for (std::size_t i = 0; i < periods.size() && i < psa.size(); ++i)
    psa[i] = pseudo_acceleration(acc, dt, periods[i], damping);
}

}  // namespace velmo
