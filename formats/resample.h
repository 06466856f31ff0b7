// Band-limited resampling of a record onto another sampling interval.
//
// Sample k of the result is the band-limited value of the input at k·dt_out
// (k = 0 first, the same time as the input's first sample), for every k with
// k·dt_out within the input's span (n−1)·dt_in. Going down in rate, content above
// the new Nyquist frequency is removed; going up, nothing is added. An interval
// within 1e-9 (relative) of dt_out returns the samples unchanged, bit for bit.
#pragma once

#include <span>
#include <vector>

namespace velmo {

std::vector<double> resample(std::span<const double> samples, double dt_in, double dt_out);

}  // namespace velmo
