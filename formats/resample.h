// Band-limited resampling of a record onto another sampling interval.
//
// Sample k of the result is the band-limited value of the input at k·dt_out
// (k = 0 first, the same time as the input's first sample), for every k with
// k·dt_out within the input's span (n−1)·dt_in. Going down in rate, content above
// the new Nyquist frequency is removed; going up, nothing is added. The band kept,
// flat to 32 bits, ends 0.5 Hz below the new Nyquist frequency going down and 0.25 Hz
// below the old one going up, within 0.913 and 0.99 of the lower of the two (0.99 of
// 50 Hz from 0.005 s and of 25 Hz from 0.02 s onto 0.01 s); the input
// is taken as zero outside its span, so the result feels an abrupt start or end
// for about 10 s. An interval within 1e-9 (relative) of dt_out returns the samples
// unchanged, bit for bit.
#pragma once

#include <span>
#include <vector>

namespace velmo {

std::vector<double> resample(std::span<const double> samples, double dt_in, double dt_out);

}  // namespace velmo
