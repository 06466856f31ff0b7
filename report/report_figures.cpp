// The report's figures (SVG plots).
#include "report/report_figures.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "report/report_document.h"
#include "report/report_text.h"

namespace velmo {

namespace {

// overlay_plot takes the colour from i % 10 and moves to the next dash after every ten records: i
// = 23 gets the fourth colour with the third dash, "2 2".
const char* const kPalette[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                "#8c564b", "#e377c2", "#555555", "#bcbd22", "#17becf"};
// 10 colours × 7 dash patterns tell up to 70 records apart.
const char* const kDashes[] = {"", "7 3", "2 2", "9 3 2 3", "14 4", "4 2 1 2 1 2", "1 4"};

std::string peak_text(const char* name, const Peak& p, const char* unit, double dt) {
  return std::string(name) + " " + format_value(p.value) + " " + unit + " at " +
         format_time(p.time, dt) + " s";
}

// The samples within the window, with their times.
PlotSeries window_series(const std::vector<double>& y, double dt, const TimeWindow& w,
                         const char* color) {
  PlotSeries s;
  s.color = color;
  s.width = 1.0;
  // Rounds outwards so that the curve reaches both edges of the frame: with dt = 0.01, a window
  // from 1.005 to 2.003 s takes samples 100 to 201. The lower clamp keeps a negative start from
  // being converted to an unsigned index, the upper one stops at the end of the series.
  const std::size_t k0 = static_cast<std::size_t>(std::max(0.0, std::floor(w.t0 / dt)));
  const std::size_t k1 = std::min(y.size(), static_cast<std::size_t>(std::ceil(w.t1 / dt)) + 1);
  for (std::size_t k = k0; k < k1; ++k) {
    // Times count from the start of the record, not of the window, so they agree with the axis
    // limits and the peak times.
    s.x.push_back(static_cast<double>(k) * dt);
    s.y.push_back(y[k]);
  }
  return s;
}

// Common frame of the three time histories; the callers replace the title with one that states the
// peak. The id joins record number and figure name, which keeps it distinct when the figures are
// embedded in one page.
Plot time_plot(const SiteAnalysis& site, const TimeWindow& w, const std::vector<double>& y,
               const char* what, const char* id, const char* y_label, const char* color) {
  Plot p;
  p.id = "r" + std::to_string(site.summary.number) + "-" + id;
  p.title = what;
  p.x_label = "time (s)";
  p.y_label = y_label;
  p.x_min = w.t0;
  p.x_max = w.t1;
  p.y_symmetric = true;
  p.height = 210;
  p.series.push_back(window_series(y, site.summary.dt, w, color));
  return p;
}

// Takes the vectors by value and moves them into the series, so a caller may hand over temporaries
// or leave its own data untouched by passing a copy. x and y are paired by index and should be
// equally long.
PlotSeries curve(std::vector<double> x, std::vector<double> y, const char* color, double width,
                 std::string label, const char* dash = "") {
  PlotSeries s;
  s.x = std::move(x);
  s.y = std::move(y);
  s.color = color;
  s.width = width;
  s.label = std::move(label);
  s.dash = dash;
  return s;
}

// A zero line width together with the dots flag leaves markers without a joining line.
PlotSeries dots(std::vector<double> x, std::vector<double> y, const char* color,
                std::string label) {
  PlotSeries s = curve(std::move(x), std::move(y), color, 0.0, std::move(label));
  s.dots = true;
  return s;
}

// A site's 520 x 320 panel on a log x axis, its legend in two columns.
Plot panel_frame(const std::string& id, const std::string& title, const char* x_label,
                 const char* y_label) {
  Plot p;
  p.id = id;
  p.title = title;
  p.x_label = x_label;
  p.y_label = y_label;
  p.x_scale = AxisScale::Log;
  p.width = 520;
  p.height = 320;
  p.legend_columns = 2;
  return p;
}

// The periods must be in ascending order and not empty, as the first and last become the axis
// limits. The y axis starts at zero, which suits spectra; bias_plot undoes this for its signed
// residuals.
Plot spectrum_frame(const std::string& id, const std::string& title,
                    std::span<const double> periods) {
  Plot p = panel_frame(id, title, "period (s)", "pseudo-spectral acceleration (cm/s²)");
  p.x_min = periods.front();
  p.x_max = periods.back();
  p.y_min = 0.0;
  return p;
}

// Both axes are logarithmic, so `lo` must be above zero. The y limits are left to amplitude_range.
Plot amplitude_frame(const std::string& id, const std::string& title, double lo, double hi) {
  Plot p = panel_frame(id, title, "frequency (Hz)", "Fourier amplitude (cm/s)");
  p.y_scale = AxisScale::Log;
  p.x_min = lo;
  p.x_max = hi;
  return p;
}

// Five decades of a log amplitude axis down from the largest value.
void amplitude_range(Plot& p, double top) {
  // Rounds up to a power of ten: 37 gives 100, and the axis then runs from 0.001 to 100. The 1e-9
  // keeps a top of exactly 100 from being lifted to 1000 when its logarithm comes out a hair above
  // 2. `top` must be positive and finite.
  p.y_max = std::pow(10.0, std::ceil(std::log10(top) - 1e-9));
  p.y_min = p.y_max * 1e-5;
}

std::string ko_label(double b) {
  return "Konno–Ohmachi, b = " + fmt::format("{:g}", b);
}

}  // namespace

Plot acceleration_plot(const SiteAnalysis& site, const TimeWindow& w) {
  const SiteSummary& s = site.summary;
  Plot p = time_plot(site, w, site.acc, "Acceleration", "acc", "acceleration (cm/s²)", "#1f4e9c");
  p.title = "Acceleration — " + peak_text("PGA", s.pga, "cm/s²", s.dt);
  // The height is read from the series itself, so the mark lies on the curve with its sign. lround
  // undoes the rounding error of the division: a quotient of 434.9999 must give sample 435, where
  // truncation would give 434.
  p.marks.push_back({s.pga.time, site.acc[static_cast<std::size_t>(std::lround(s.pga.time / s.dt))],
                     peak_text("PGA", s.pga, "cm/s²", s.dt)});
  // Without a finite 5 % time there is no interval to shade, and the band and its legend text are
  // left out.
  if (std::isfinite(s.d5_95.t5))
    p.bands.push_back(
        {s.d5_95.t5, s.d5_95.t95,
         "shaded: 5–95 % of Arias intensity, " + format_time(s.d5_95.duration(), s.dt) + " s"});
  return p;
}

Plot velocity_plot(const SiteAnalysis& site, const TimeWindow& w) {
  const SiteSummary& s = site.summary;
  Plot p = time_plot(site, w, site.vel, "Velocity", "vel", "velocity (cm/s)", "#2a7a2a");
  p.title = "Velocity (baseline-corrected) — " + peak_text("PGV", s.pgv, "cm/s", s.dt);
  // The peak time must lie within the velocity series, because the index is used unchecked; the
  // same holds for the other two time histories.
  p.marks.push_back({s.pgv.time, site.vel[static_cast<std::size_t>(std::lround(s.pgv.time / s.dt))],
                     peak_text("PGV", s.pgv, "cm/s", s.dt)});
  return p;
}

Plot displacement_plot(const SiteAnalysis& site, const TimeWindow& w) {
  const SiteSummary& s = site.summary;
  Plot p = time_plot(site, w, site.disp, "Displacement", "disp", "displacement (cm)", "#8a3b12");
  p.title = "Displacement — " + peak_text("PGD", s.pgd, "cm", s.dt);
  p.marks.push_back({s.pgd.time,
                     site.disp[static_cast<std::size_t>(std::lround(s.pgd.time / s.dt))],
                     peak_text("PGD", s.pgd, "cm", s.dt)});
  return p;
}

Plot fourier_plot(const SiteAnalysis& site, double ko_b) {
  const AmplitudeSpectrum& f = site.fourier;
  // Frequency of the last bin, bin 0 being frequency zero; the spectrum must hold at least one
  // bin.
  const double nyquist = f.df * static_cast<double>(f.amplitude.size() - 1);
  // The axis starts at 0.01 Hz when the spacing is that fine, otherwise at the power of ten at or
  // below the spacing: df = 0.2 gives 0.1, df = 0.05 gives 0.01.
  Plot p = amplitude_frame(
      "r" + std::to_string(site.summary.number) + "-fas", "Fourier amplitude spectrum",
      f.df <= 0.01 ? 0.01 : std::pow(10.0, std::floor(std::log10(f.df))), nyquist);
  p.empty_note = "all samples are zero";
  PlotSeries raw = curve({}, {}, "#9ec3e6", 0.8, "raw");
  double top = 0.0;
  // Bin 0 is skipped because frequency zero has no place on a logarithmic axis.
  for (std::size_t k = 1; k < f.amplitude.size(); ++k) {
    raw.x.push_back(static_cast<double>(k) * f.df);
    raw.y.push_back(f.amplitude[k]);
    // Just the bins inside the frame set the vertical range, so a large amplitude at a hidden low
    // frequency does not push the visible curve down.
    if (raw.x.back() >= p.x_min) top = std::max(top, f.amplitude[k]);
  }
  // With a top of zero the logarithm in amplitude_range would be minus infinity, so no series is
  // added and the plot is left to its empty note.
  if (top > 0.0) {
    amplitude_range(p, top);
    p.series.push_back(std::move(raw));
    p.series.push_back(curve(site.frequencies, site.smoothed, "#1f4e9c", 1.8, ko_label(ko_b)));
  }
  return p;
}

// Draws the dense spectrum as a line and the table's values as dots on it. summary.psa must follow
// the order of `table`, and the observed values that of `fit_periods`.
Plot spectrum_plot(const SiteAnalysis& site, std::span<const double> table, double damping,
                   const ObservedFit* fit, std::span<const double> fit_periods) {
  Plot p =
      spectrum_frame("r" + std::to_string(site.summary.number) + "-psa",
                     "Response spectrum, " + percent_text(damping) + " % damping", site.periods);
  p.series.push_back(curve(site.periods, site.psa, "#1f4e9c", 1.8, "PSA"));
  p.series.push_back(
      dots({table.begin(), table.end()}, site.summary.psa, "#d62728", "summary periods"));
  // Null without observed records, and also for the records of a pair, whose observed spectrum is
  // drawn by make_pair_figures.
  if (fit != nullptr)
    p.series.push_back(dots({fit_periods.begin(), fit_periods.end()}, fit->observed.psa, "#2ca02c",
                            "observed " + fit->records));
  return p;
}

// Needs site.pair set and two records; the fit is optional. Both figures are returned as finished
// SVG, in the member order of PairFigures.
ReportBuilder::PairFigures ReportBuilder::make_pair_figures(const Site& site) const {
  const PairAnalysis& pair = *site.pair;
  const std::string stem = "figures/site" + two_digits(site.number) + "_";
  const std::string id = "s" + std::to_string(site.number);
  const Record& a = site.records[0];
  const Record& b = site.records[1];

  Plot rotd = spectrum_frame(id + "-rotd",
                             "Site " + std::to_string(site.number) + ": two components, " +
                                 percent_text(setup_.damping) + " % damping",
                             setup_.periods);
  rotd.series.push_back(curve(a.periods, a.psa, "#9ec3e6", 1.2,
                              "component 1 (" + std::to_string(a.summary.number) + ")"));
  rotd.series.push_back(curve(b.periods, b.psa, "#f4b183", 1.2,
                              "component 2 (" + std::to_string(b.summary.number) + ")"));
  // The combined spectra are plotted over setup_.periods, the components over the periods stored
  // with each record. RotD50 gets the widest line to stand out from the pale components.
  rotd.series.push_back(curve(setup_.periods, pair.spectrum.rotd50, "#1f4e9c", 2.0, "RotD50"));
  rotd.series.push_back(curve(setup_.periods, pair.spectrum.rotd100, "#d62728", 1.6, "RotD100"));
  rotd.series.push_back(
      curve(setup_.periods, pair.spectrum.geomean, "#555555", 1.3, "geometric mean", "6 3"));
  // Observed values lie at residual_periods_, which is not the same list as the table or the
  // plotted periods.
  if (site.fit)
    rotd.series.push_back(dots(residual_periods_, site.fit->observed.psa, "#2ca02c",
                               "observed RotD50 (" + site.fit->records + ")"));

  const std::vector<double>& f = setup_.frequencies;
  // The fallback limits of 0.01 and 1 Hz keep front() and back() from being called on an empty
  // vector and still give the log axis a valid range.
  Plot eas = amplitude_frame(id + "-eas",
                             "Site " + std::to_string(site.number) + ": " + ko_label(setup_.ko_b),
                             f.empty() ? 0.01 : f.front(), f.empty() ? 1.0 : f.back());
  eas.empty_note = "all samples are zero";
  double top = 0.0;
  // One range for the three curves, so that none is cut off at the top. Values that are not finite
  // are passed over, since an infinite one would make the axis limit infinite.
  for (const std::vector<double>* v : {&a.smoothed, &b.smoothed, &pair.eas})
    for (double x : *v)
      if (std::isfinite(x)) top = std::max(top, x);
  if (top > 0.0) {
    amplitude_range(eas, top);
    eas.series.push_back(curve(f, a.smoothed, "#9ec3e6", 1.2, "component 1"));
    eas.series.push_back(curve(f, b.smoothed, "#f4b183", 1.2, "component 2"));
    eas.series.push_back(curve(f, pair.eas, "#1f4e9c", 2.0, "effective amplitude"));
  }
  return {{stem + "rotd.svg", render_svg(rotd, true)}, {stem + "eas.svg", render_svg(eas, true)}};
}

// Overlays the records of all sites in the order they were added; setup_.periods must not be
// empty.
Plot ReportBuilder::overlay_plot() const {
  Plot p;
  p.id = "all-psa";
  p.title = "Response spectra of all records, " + percent_text(setup_.damping) + " % damping";
  p.x_label = "period (s)";
  p.y_label = "pseudo-spectral acceleration (cm/s²)";
  p.x_scale = AxisScale::Log;
  p.y_min = 0.0;
  p.width = 1040;
  p.height = 400;
  p.legend_columns = 3;
  std::size_t i = 0;
  for (const Site& s : sites_)
    for (const Record& r : s.records) {
      PlotSeries c = curve(r.periods, r.psa, kPalette[i % 10], 1.6,
                           std::to_string(r.summary.number) + "  " + r.label,
                           kDashes[(i / 10) % 7]);
      p.series.push_back(std::move(c));
      // Counts across sites, not within one, so the colours do not start again at each site.
      ++i;
    }
  p.x_min = setup_.periods.front();
  p.x_max = setup_.periods.back();
  return p;
}

Plot ReportBuilder::bias_plot() const {
  Plot p = spectrum_frame("fit-bias", "Bias ± one standard deviation, ln(observed / synthetic)",
                          setup_.table);
  p.y_label = "residual ln(obs/syn)";
  // Residuals can be negative, so the zero floor set by spectrum_frame is replaced by an automatic
  // limit.
  p.y_min = Plot::kAuto;
  p.legend_columns = 3;
  std::vector<SiteResiduals> all;
  // Each site must carry a fit. files() asks for this plot only when observed records were named.
  for (const Site& s : sites_) all.push_back(s.fit->residuals);
  std::vector<double> x, bias, lo, hi;
  for (double t : setup_.table) {
    // The offset of 2 skips the PGA and PGV columns that come before the spectral ones.
    const ResidualStats st = column_stats(all, 2 + period_index(residual_periods_, t));
    x.push_back(t);
    bias.push_back(st.bias);
    // A bias of 0.2 with a deviation of 0.5 gives a band from -0.3 to 0.7. As logarithms of
    // observed over synthetic, positive values mean the observed motion is the larger, 0.69 being
    // about a factor of two.
    lo.push_back(st.bias - st.sd);
    hi.push_back(st.bias + st.sd);
  }
  PlotSeries b = curve(x, bias, "#1f4e9c", 1.8, "bias");
  b.dots = true;
  p.series.push_back(std::move(b));
  p.series.push_back(curve(x, hi, "#d62728", 1.2, "bias + sd", "6 3"));
  p.series.push_back(curve(x, lo, "#d62728", 1.2, "bias − sd", "6 3"));
  p.empty_note = "no residuals";
  return p;
}

Plot ReportBuilder::distance_plot() const {
  Plot p;
  p.id = "fit-distance";
  p.title = "Residuals against distance";
  p.x_label = "distance (km)";
  p.y_label = "residual ln(obs/syn)";
  p.width = 1040;
  p.height = 320;
  p.legend_columns = 3;
  p.empty_note = "no site distances known (run.json or --stations)";
  p.x_min = 0.0;
  // Indexed by the position in kDistancePeriods, so a fourth distance period would need a fourth
  // colour here.
  const char* colours[] = {"#1f77b4", "#d62728", "#2ca02c"};
  for (std::size_t k = 0; k < kDistancePeriods.size(); ++k) {
    std::vector<double> x, y;
    // Found once per period, since the sites' residuals share the one period list; the constructor
    // merged the distance periods into it so that they are there to be found.
    const std::size_t i = period_index(residual_periods_, kDistancePeriods[k]);
    for (const Site& s : sites_) {
      x.push_back(s.info.distance_km);
      y.push_back(s.fit->residuals.psa[i]);
    }
    p.series.push_back(dots(x, y, colours[k], "PSA at " + period_text(kDistancePeriods[k]) + " s"));
  }
  return p;
}

}  // namespace velmo
