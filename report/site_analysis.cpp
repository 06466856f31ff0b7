/*
 * Turns acceleration samples into the peaks, durations and spectra of the report. The setup has to
 * be built first, because the analyses of a record and of a pair take their periods, damping and
 * smoothing from it. The pair analysis then works on two finished record analyses and reuses their
 * velocities and Fourier spectra. The plain measures need no setup, and the plot window reads only
 * a finished analysis. Nothing is kept between calls.
 */
#include "report/site_analysis.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "report/konno_ohmachi.h"
#include "report/response_spectrum.h"

namespace velmo {

GroundMotionMeasures ground_motion_measures(std::span<const double> acc, double dt,
                                            std::span<const double> periods, double damping) {
  // The displacement is only a by-product of the integration here. m.psa is sized to one slot per
  // period before response_spectrum fills it.
  GroundMotionMeasures m;
  std::vector<double> vel, disp;
  integrate_motion(acc, dt, vel, disp);
  m.pga = peak_of(acc, dt).value;
  m.pgv = peak_of(vel, dt).value;
  m.psa.resize(periods.size());
  response_spectrum(acc, dt, periods, damping, m.psa);
  return m;
}

PairMeasures pair_rotd_measures(std::span<const double> acc1, std::span<const double> acc2,
                                double dt, std::span<const double> periods, double damping) {
  std::vector<double> vel1, vel2, disp;
  integrate_motion(acc1, dt, vel1, disp);
  integrate_motion(acc2, dt, vel2, disp);
  // The acceleration and velocity peaks are rotated separately, so the PGA and PGV can belong to
  // different angles.
  const RotD pga = rotd_of(rotated_peaks(acc1, acc2));
  const RotD pgv = rotd_of(rotated_peaks(vel1, vel2));
  PairSpectrum psa = pair_spectrum(acc1, acc2, dt, periods, damping);
  return {{pga.rotd50, pgv.rotd50, std::move(psa.rotd50)},
          {pga.rotd100, pgv.rotd100, std::move(psa.rotd100)}};
}

GroundMotionMeasures pair_measures(std::span<const double> acc1, std::span<const double> acc2,
                                   double dt, std::span<const double> periods, double damping) {
  // Does the whole pair computation and drops the RotD100 half; call pair_rotd_measures once when
  // both are needed.
  return pair_rotd_measures(acc1, acc2, dt, periods, damping).rotd50;
}

AnalysisSetup analysis_setup(std::vector<double> table, double damping, double ko_b,
                             double highest_frequency) {
  AnalysisSetup s;
  // Has to come before the move below, which empties the parameter.
  s.periods = analysis_periods(table);
  s.table = std::move(table);
  s.frequencies = smoothing_frequencies(highest_frequency);
  s.damping = damping;
  s.ko_b = ko_b;
  return s;
}

std::vector<double> values_at(std::span<const double> from, std::span<const double> values,
                              std::span<const double> periods) {
  std::vector<double> out;
  // Nothing checks the index, so values must be as long as from. With from {0.1, 0.2, 0.5} and
  // values {3, 7, 4}, the periods {0.5, 0.1} give {4, 3}.
  for (double t : periods) out.push_back(values[period_index(from, t)]);
  return out;
}

SiteAnalysis analyse_record(const WaveRecord& record, const AnalysisSetup& setup) {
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
  a.periods = setup.periods;
  a.psa.resize(a.periods.size());
  response_spectrum(a.acc, s.dt, a.periods, setup.damping, a.psa);
  // Taken from the plotted spectrum, so the table and the curve agree at these periods.
  s.psa = values_at(a.periods, a.psa, setup.table);
  a.fourier = fourier_amplitude(a.acc, s.dt);
  a.frequencies = setup.frequencies;
  a.smoothed = konno_ohmachi(a.fourier, a.frequencies, setup.ko_b);
  return a;
}

PairAnalysis analyse_pair(const SiteAnalysis& a, const SiteAnalysis& b,
                          const AnalysisSetup& setup) {
  const double dt = a.summary.dt;
  // The comparison is exact, because this one dt then serves both components.
  if (b.summary.dt != dt)
    throw InputError(0, fmt::format("records {} and {} are the components of one site but their "
                                    "sampling intervals differ ({:g} s and {:g} s)",
                                    a.summary.number, b.summary.number, dt, b.summary.dt));
  PairAnalysis p;
  p.pga_rotd50 = rotd_of(rotated_peaks(a.acc, b.acc)).rotd50;
  p.pgv_rotd50 = rotd_of(rotated_peaks(a.vel, b.vel)).rotd50;
  p.spectrum = pair_spectrum(a.acc, b.acc, dt, setup.periods, setup.damping);
  p.rotd50_table = values_at(setup.periods, p.spectrum.rotd50, setup.table);
  p.rotd100_table = values_at(setup.periods, p.spectrum.rotd100, setup.table);
  p.geomean_table = values_at(setup.periods, p.spectrum.geomean, setup.table);
  // The effective amplitude of the raw spectra, then smoothed; the spectra of
  // records of different lengths are taken again over the longer one.
  AmplitudeSpectrum fa = a.fourier, fb = b.fourier;
  // Zeros at the end bring both spectra to one length and spacing, so they can be combined bin by
  // bin and fa.df holds for both.
  if (fa.amplitude.size() != fb.amplitude.size()) {
    const std::size_t n = std::max(a.acc.size(), b.acc.size());
    std::vector<double> xa = a.acc, xb = b.acc;
    xa.resize(n, 0.0);
    xb.resize(n, 0.0);
    fa = fourier_amplitude(xa, dt);
    fb = fourier_amplitude(xb, dt);
  }
  AmplitudeSpectrum eas{fa.df, effective_amplitude(fa.amplitude, fb.amplitude)};
  p.eas = konno_ohmachi(eas, setup.frequencies, setup.ko_b);
  return p;
}

TimeWindow motion_window(const SiteAnalysis& site) {
  const double dt = site.summary.dt;
  const double end = static_cast<double>(site.acc.size() - 1) * dt;
  TimeWindow w{0.0, end, true};
  // Without a Husid curve or a positive length there is nothing to cut, so the whole record is
  // shown.
  if (site.husid.empty() || !(end > 0.0)) return w;
  double a = husid_time(site.husid, dt, 0.001);
  double b = husid_time(site.husid, dt, 0.99);
  // The Husid curve follows acceleration only, so a late displacement peak could fall outside its
  // limits.
  for (double t : {site.summary.pga.time, site.summary.pgv.time, site.summary.pgd.time}) {
    a = std::min(a, t);
    b = std::max(b, t);
  }
  // In a 100 s record sampled at 0.01 s, motion from 10 to 30 s has span 20, so the window runs
  // from 10 - 2 - 1 = 7 s to 30 + 4 + 2 = 36 s. Its 29 s are under 70 % of the record, so it is
  // used.
  const double span = std::max(b - a, 20.0 * dt);
  a = std::max(0.0, a - 0.1 * span - 1.0);
  b = std::min(end, b + 0.2 * span + 2.0);
  if (b - a > 0.7 * end) return w;
  return {a, b, false};
}

}  // namespace velmo
