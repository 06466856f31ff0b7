// The texts that the report's CSV files, figures and page share.
#include "report/report_text.h"

#include <fmt/format.h>

#include <cmath>

#include "tool/number_text.h"

namespace velmo {

std::string format_value(double v) {
  if (!std::isfinite(v)) return "–";
  const double a = std::fabs(v);
  if (a == 0.0) return "0";
  if (a >= 1e7 || a < 1e-4) return fmt::format("{:.3e}", v);
  const int decimals = a >= 1000   ? 0
                       : a >= 100  ? 1
                       : a >= 10   ? 2
                       : a >= 1    ? 3
                       : a >= 0.1  ? 4
                       : a >= 0.01 ? 5
                                   : 6;
  return fmt::format("{:.{}f}", v, decimals);
}

// A time to the resolution of the sampling (2 decimals at 0.01 s).
std::string format_time(double t, double dt) {
  return std::isfinite(t) ? fmt::format("{:.{}f}", t, dt < 0.0095 ? 3 : 2) : "–";
}

std::string period_text(double t) {
  return fmt::format("{:g}", t);
}

std::string percent_text(double damping) {
  return fmt::format("{:g}", damping * 100.0);
}

std::string coordinate_text(double degrees) {
  return std::isfinite(degrees) ? shortest_text(degrees) : "–";
}

std::string record_label(const std::string& site, const std::string& component) {
  return component.empty() ? site : site + " " + component;
}

std::string site_title(const SiteSummary& s) {
  return s.title.empty() ? "(no title)" : s.title;
}

std::string two_digits(int n) {
  return fmt::format("{:02d}", n);
}

std::string site_label(int first, int count) {
  return count == 2 ? std::to_string(first) + "+" + std::to_string(first + 1)
                    : std::to_string(first);
}

// The periods of `periods` that a record of n samples dt apart does not resolve.
std::vector<double> unresolved(std::span<const double> periods, double dt, std::size_t n) {
  std::vector<double> out;
  for (double t : periods)
    if (!period_resolved(t, dt, n)) out.push_back(t);
  return out;
}

}  // namespace velmo
