#include "report/site_analysis.h"

#include <algorithm>
#include <cmath>

#include "report/response_spectrum.h"

namespace velmo {

std::vector<double> spectrum_periods() {
  std::vector<double> t(kSummaryPeriods.begin(), kSummaryPeriods.end());
  const double lo = std::log10(kSummaryPeriods.front());
  const double hi = std::log10(kSummaryPeriods.back());
  const int n = static_cast<int>(std::lround((hi - lo) * 60.0));
  for (int i = 1; i < n; ++i) t.push_back(std::pow(10.0, lo + (hi - lo) * i / n));
  std::sort(t.begin(), t.end());
  // Drop grid points that nearly repeat a summary period.
  std::vector<double> out;
  for (double v : t)
    if (out.empty() || v > out.back() * 1.005) out.push_back(v);
  return out;
}

SiteAnalysis analyse_record(const WaveRecord& record, double damping) {
  SiteAnalysis a;
  SiteSummary& s = a.summary;
  s.number = record.number;
  s.title = record.title;
  s.dt = record.dt;
  s.samples = record.wave.size();
  a.acc = record.wave;
  integrate_motion(a.acc, s.dt, a.vel, a.disp);
  s.pga = peak_of(a.acc, s.dt);
  s.pgv = peak_of(a.vel, s.dt);
  s.pgd = peak_of(a.disp, s.dt);
  s.arias = arias_intensity(a.acc, s.dt);
  a.husid = husid_curve(a.acc, s.dt);
  s.d5_95 = significant_duration(a.husid, s.dt);
  response_spectrum(a.acc, s.dt, kSummaryPeriods, damping, s.psa);
  a.periods = spectrum_periods();
  a.psa.resize(a.periods.size());
  response_spectrum(a.acc, s.dt, a.periods, damping, a.psa);
  a.fourier = fourier_amplitude(a.acc, s.dt);
  return a;
}

TimeWindow motion_window(const SiteAnalysis& site) {
  const double dt = site.summary.dt;
  const double end = static_cast<double>(site.acc.size() - 1) * dt;
  TimeWindow w{0.0, end, true};
  if (site.husid.empty() || !(end > 0.0)) return w;
  double a = husid_time(site.husid, dt, 0.001);
  double b = husid_time(site.husid, dt, 0.99);
  for (double t : {site.summary.pga.time, site.summary.pgv.time, site.summary.pgd.time}) {
    a = std::min(a, t);
    b = std::max(b, t);
  }
  const double span = std::max(b - a, 20.0 * dt);
  a = std::max(0.0, a - 0.1 * span - 1.0);
  b = std::min(end, b + 0.2 * span + 2.0);
  if (b - a > 0.7 * end) return w;
  return {a, b, false};
}

}  // namespace velmo
