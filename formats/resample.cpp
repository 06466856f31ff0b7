#include "formats/resample.h"

#include <soxr.h>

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
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ | SOXR_LINEAR_PHASE, 0);
  std::size_t done = 0;
  const soxr_error_t error = soxr_oneshot(rate_in, rate_out, 1, in.data(), in.size(), nullptr,
                                          out.data(), out.size(), &done, &io, &quality, nullptr);
  if (error) throw std::runtime_error(std::string("resample: ") + error);
  if (done < count) throw std::runtime_error("resample: fewer samples than the span holds");
  out.resize(count);
  return out;
}

}  // namespace velmo
