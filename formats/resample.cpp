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
  // soxr delivers round(n·ratio) samples, delay removed; ask for enough and cut.
  std::vector<double> out(static_cast<std::size_t>(
                              std::ceil(static_cast<double>(samples.size()) * rate_out / rate_in)) +
                          2);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ | SOXR_LINEAR_PHASE, 0);
  std::size_t done = 0;
  const soxr_error_t error =
      soxr_oneshot(rate_in, rate_out, 1, samples.data(), samples.size(), nullptr, out.data(),
                   out.size(), &done, &io, &quality, nullptr);
  if (error) throw std::runtime_error(std::string("resample: ") + error);
  out.resize(std::min(done, count));
  out.resize(count, 0.0);
  return out;
}

}  // namespace velmo
