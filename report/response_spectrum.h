// Response spectra of a damped single-degree-of-freedom oscillator.
//
// The oscillator of natural period T and damping ratio ζ (a fraction of
// critical, 0 ≤ ζ < 1) is driven by the ground acceleration a(t):
//   u'' + 2ζωu' + ω²u = −a(t),  ω = 2π/T,  u(0) = u'(0) = 0,
// with u the displacement relative to the ground. Between samples the
// acceleration is taken as linear, and the response is stepped with the exact
// solution of that equation over each interval (the piecewise-linear recursion
// for digitised records), so the only approximation is the interpolation of the
// record itself. When the period is shorter than ten sampling intervals, each
// interval is cut into equal sub-steps (the acceleration still linear within)
// so that the peak of the response between samples is not missed.
//
// The pseudo-spectral acceleration is PSA = ω²·max|u|, in the units of a.
#pragma once

#include <cstddef>
#include <span>

namespace velmo {

// The one-step transition of the recursion: for the state (u, v) at the start
// of an interval of length h and the accelerations a0, a1 at its ends,
//   u1 = a11·u + a12·v + b11·a0 + b12·a1,  v1 = a21·u + a22·v + b21·a0 + b22·a1.
struct OscillatorStep {
  double a11, a12, a21, a22;
  double b11, b12, b21, b22;
};
OscillatorStep oscillator_step(double period, double damping, double h);

// Sub-steps per sampling interval for a period: enough for ten a period.
int oscillator_substeps(double dt, double period);

// Steps the oscillator through the record from rest, calling visit(u) with the
// relative displacement after every sub-step (record_size − 1 times
// oscillator_substeps(dt, period) calls; none for fewer than two samples).
template <class Visit>
void step_oscillator(std::span<const double> acc, double dt, double period, double damping,
                     Visit&& visit) {
  if (acc.size() < 2) return;
  const int sub = oscillator_substeps(dt, period);
  const OscillatorStep k = oscillator_step(period, damping, dt / sub);
  double u = 0.0;
  double v = 0.0;
  for (std::size_t i = 1; i < acc.size(); ++i) {
    const double a0 = acc[i - 1];
    const double da = (acc[i] - a0) / sub;
    for (int j = 0; j < sub; ++j) {
      const double s0 = a0 + da * j;
      const double s1 = j + 1 == sub ? acc[i] : a0 + da * (j + 1);
      const double u1 = k.a11 * u + k.a12 * v + k.b11 * s0 + k.b12 * s1;
      const double v1 = k.a21 * u + k.a22 * v + k.b21 * s0 + k.b22 * s1;
      u = u1;
      v = v1;
      visit(u);
    }
  }
}

// Largest |u| over the record, sampled at the sample times and sub-steps.
double peak_relative_displacement(std::span<const double> acc, double dt, double period,
                                  double damping);

double pseudo_acceleration(std::span<const double> acc, double dt, double period, double damping);

// psa[i] = pseudo_acceleration(acc, dt, periods[i], damping).
void response_spectrum(std::span<const double> acc, double dt, std::span<const double> periods,
                       double damping, std::span<double> psa);

}  // namespace velmo
