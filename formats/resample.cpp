#include "formats/resample.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace velmo {

std::vector<double> resample(std::span<const double> samples, double dt_in, double dt_out) {
  if (!(dt_in > 0.0) || !(dt_out > 0.0)) throw std::invalid_argument("resample: bad interval");
  if (std::fabs(dt_in - dt_out) <= 1e-9 * dt_out || samples.size() < 2)
    return {samples.begin(), samples.end()};
  const double span = static_cast<double>(samples.size() - 1) * dt_in;
  const auto count = static_cast<std::size_t>(std::floor(span / dt_out * (1.0 + 1e-12))) + 1;
  const double rate_in = 1.0 / dt_in, rate_out = 1.0 / dt_out;
  // soxr delivers round(n·ratio) samples, its delay removed, and takes the signal
  // as zero past the last sample; a few zeros more make it deliver the last
  // sample of the span too (the values are the same either way).
  std::vector<double> in(samples.begin(), samples.end());
  in.resize(in.size() + static_cast<std::size_t>(std::ceil(dt_out / dt_in)) + 2, 0.0);
  std::vector<double> out(
      static_cast<std::size_t>(std::ceil(static_cast<double>(in.size()) * rate_out / rate_in)) + 2);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  // The filter is set out in full rather than taken from a recipe: the recipes end
  // the pass band near 0.91 of the lower Nyquist frequency, 22.8 Hz for a 50 Hz
  // record. Here it is flat to 32 bits, linear in phase, and its transition band is
  // 0.5 Hz wide. Going down, that band ends at the new Nyquist frequency, so nothing
  // folds back: 49.5 to 50 Hz onto 0.01 s. Going up, it is centred on the old one
  // (and ends no higher than the new), so the images of the pass band are removed:
  // 24.75 to 25.25 Hz from 0.02 s. The pass band ends within 0.913 and 0.99 of the
  // lower Nyquist frequency. A band 0.5 Hz wide is a filter some 20 s long: a record
  // that starts or ends abruptly rings for about 10 s (longer from sources coarser
  // than 0.17 s: below 2.9 Hz, 0.913 of the Nyquist frequency leaves a narrower band).
  const double nyquist = 0.5 * std::min(rate_in, rate_out);
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_32_BITQ | SOXR_LINEAR_PHASE, 0);
  quality.precision = 32.0;
  quality.phase_response = 50.0;
  if (rate_out < rate_in) {
    quality.passband_end = std::clamp(1.0 - 0.5 / nyquist, 0.913, 0.99);
    quality.stopband_begin = 1.0;
  } else {
    quality.passband_end = std::clamp(1.0 - 0.25 / nyquist, 0.913, 0.99);
    quality.stopband_begin = std::min(2.0 - quality.passband_end, rate_out / rate_in);
  }
  std::size_t done = 0;
  const soxr_error_t error = soxr_oneshot(rate_in, rate_out, 1, in.data(), in.size(), nullptr,
                                          out.data(), out.size(), &done, &io, &quality, nullptr);
  if (error) throw std::runtime_error(std::string("resample: ") + error);
  if (done < count) throw std::runtime_error("resample: fewer samples than the span holds");
  out.resize(count);
  return out;
}

}  // namespace velmo
