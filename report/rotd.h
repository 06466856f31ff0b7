// Orientation-independent measures of two horizontal components.
//
// The two components x(t), y(t) are combined at each rotation angle
// θ = 0°, 1°, …, 179° as x·cos θ + y·sin θ (θ = 0 is component 1, 90° component
// 2). RotDnn is the nn-th percentile over the 180 angles of the peak absolute
// value of the combined series: RotD100 the largest, RotD50 the median (the mean
// of the 90th and 91st smallest of the 180). For response spectra the series is
// the oscillator's relative displacement, which is linear in the ground motion,
// so the two components' responses are combined rather than the records. The
// geometric mean is √(PSA₁·PSA₂) of the components as recorded.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace velmo {

constexpr int kRotationAngles = 180;

// peaks[θ] = max over k of |x[k]·cos θ + y[k]·sin θ|, θ in degrees; the shorter
// series counts as zero past its end.
std::array<double, kRotationAngles> rotated_peaks(std::span<const double> x,
                                                  std::span<const double> y);

struct RotD {
  double rotd50 = 0.0;
  double rotd100 = 0.0;
};
RotD rotd_of(const std::array<double, kRotationAngles>& peaks);

// PSA of the pair at one period: RotD50, RotD100 and their components'
// geometric mean, in the units of the records (the same dt).
struct PairSpectrum {
  std::vector<double> rotd50, rotd100, geomean;
};
PairSpectrum pair_spectrum(std::span<const double> acc1, std::span<const double> acc2, double dt,
                           std::span<const double> periods, double damping);

}  // namespace velmo
