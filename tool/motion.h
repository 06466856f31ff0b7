// Ground-motion measures of one acceleration record.
//
// Units: acceleration in cm/s², velocity in cm/s, displacement in cm, time in s;
// sample k (0-based here) is the value at time k·dt. Integrals use the trapezoidal
// rule over the whole record, from the first sample to the last.
//
// Velocity and displacement follow the usual baseline practice for records that
// carry no reliable pre-event segment. The record as given is integrated twice
// (trapezoidal rule, starting from rest); a cubic in time is fitted to that raw
// displacement in the least-squares sense over the whole record and removed from
// it, and its derivative is removed from the raw velocity. That is the same as
// removing one linear baseline, an offset and a drift, from the acceleration,
// chosen so that the displacement has no polynomial trend left; velocity and
// displacement stay consistent with each other. Peaks, Arias intensity,
// durations and spectra use the acceleration as recorded.
#pragma once

#include "tool/constants.h"

#include <span>
#include <vector>

namespace velmo {

constexpr double kStandardGravity = kStandardGravityM;  // m/s² (constants.h)

struct Peak {
  double value = 0.0;  // largest absolute value
  double time = 0.0;   // time of its first occurrence (s)
};

// vel and disp are resized to acc.size().
void integrate_motion(std::span<const double> acc, double dt, std::vector<double>& vel,
                      std::vector<double>& disp);

Peak peak_of(std::span<const double> x, double dt);

// Arias intensity π/(2g)·∫a²dt in m/s, for acc in cm/s².
double arias_intensity(std::span<const double> acc, double dt);

// The normalised Husid curve: H[k] = ∫a²dt from 0 to k·dt over the integral of
// the whole record, so that H runs from 0 to 1. Empty for an all-zero record.
std::vector<double> husid_curve(std::span<const double> acc, double dt);

// Time at which a Husid curve first reaches `fraction`, interpolated linearly
// between samples; NaN for an empty curve.
double husid_time(std::span<const double> husid, double dt, double fraction);

// The 5–95 % significant duration: from the time the Husid curve reaches 5 %
// to the time it reaches 95 %. Both times are NaN for an all-zero record.
struct SignificantDuration {
  double t5 = 0.0;
  double t95 = 0.0;
  double duration() const { return t95 - t5; }
};
SignificantDuration significant_duration(std::span<const double> husid, double dt);

}  // namespace velmo
