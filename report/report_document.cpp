#include "report/report_document.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <sstream>

namespace velmo {

namespace {

const char* const kPalette[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                "#8c564b", "#e377c2", "#555555", "#bcbd22", "#17becf"};
// 10 colours × 7 dash patterns tell up to 70 records apart.
const char* const kDashes[] = {"", "7 3", "2 2", "9 3 2 3", "14 4", "4 2 1 2 1 2", "1 4"};

std::string csv_number(double v) {
  return std::isfinite(v) ? fmt::format("{:.6g}", v) : "";
}

std::string csv_time(double v) {
  return std::isfinite(v) ? fmt::format("{:.3f}", v) : "";
}

std::string csv_text(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
  }
  return out + "\"";
}

std::string period_text(double t) {
  return fmt::format("{:g}", t);
}

std::string percent_text(double damping) {
  return fmt::format("{:g}", damping * 100.0);
}

std::string site_title(const SiteSummary& s) {
  return s.title.empty() ? "(no title)" : s.title;
}

std::string two_digits(int n) {
  return fmt::format("{:02d}", n);
}

// A time to the resolution of the sampling (2 decimals at 0.01 s).
std::string format_time(double t, double dt) {
  return std::isfinite(t) ? fmt::format("{:.{}f}", t, dt < 0.0095 ? 3 : 2) : "–";
}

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
  const std::size_t k0 = static_cast<std::size_t>(std::max(0.0, std::floor(w.t0 / dt)));
  const std::size_t k1 = std::min(y.size(), static_cast<std::size_t>(std::ceil(w.t1 / dt)) + 1);
  for (std::size_t k = k0; k < k1; ++k) {
    s.x.push_back(static_cast<double>(k) * dt);
    s.y.push_back(y[k]);
  }
  return s;
}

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

std::string csv_list(std::span<const double> periods) {
  std::string out;
  for (double t : periods) out += (out.empty() ? "" : " ") + period_text(t);
  return out;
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

Plot spectrum_frame(const std::string& id, const std::string& title,
                    std::span<const double> periods) {
  Plot p = panel_frame(id, title, "period (s)", "pseudo-spectral acceleration (cm/s²)");
  p.x_min = periods.front();
  p.x_max = periods.back();
  p.y_min = 0.0;
  return p;
}

Plot amplitude_frame(const std::string& id, const std::string& title, double lo, double hi) {
  Plot p = panel_frame(id, title, "frequency (Hz)", "Fourier amplitude (cm/s)");
  p.y_scale = AxisScale::Log;
  p.x_min = lo;
  p.x_max = hi;
  return p;
}

// Five decades of a log amplitude axis down from the largest value.
void amplitude_range(Plot& p, double top) {
  p.y_max = std::pow(10.0, std::ceil(std::log10(top) - 1e-9));
  p.y_min = p.y_max * 1e-5;
}

std::string ko_label(double b) {
  return "Konno–Ohmachi, b = " + fmt::format("{:g}", b);
}

}  // namespace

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

SummaryRow record_row(const SiteSummary& s, int site, const SiteInfo& info,
                      const std::string& component) {
  SummaryRow r;
  r.record = std::to_string(s.number);
  r.site = site;
  r.info = info;
  r.component = component;
  r.measure = "record";
  r.title = s.title;
  r.dt = s.dt;
  r.samples = s.samples;
  r.pga = s.pga;
  r.pgv = s.pgv;
  r.pgd = s.pgd;
  r.arias = s.arias;
  r.d5_95 = s.d5_95.duration();
  r.psa = s.psa;
  return r;
}

std::string summary_csv(const std::vector<SummaryRow>& rows, std::span<const double> periods,
                        double damping) {
  std::ostringstream o;
  o << "record,site,site_name,longitude,latitude,distance_km,component,measure,title,"
       "pga_cm_s2,pga_time_s,pgv_cm_s,pgv_time_s,pgd_cm,pgd_time_s,arias_m_s,d5_95_s,damping_pct";
  for (double t : periods) o << ",psa_" << period_text(t) << "s_cm_s2";
  o << ",unresolved_periods_s\n";
  for (const SummaryRow& r : rows) {
    o << r.record << ',' << r.site << ',' << csv_text(r.info.name) << ','
      << csv_number(r.info.longitude) << ',' << csv_number(r.info.latitude) << ','
      << csv_number(r.info.distance_km) << ',' << r.component << ',' << r.measure << ','
      << csv_text(r.title) << ',' << csv_number(r.pga.value) << ',' << csv_time(r.pga.time) << ','
      << csv_number(r.pgv.value) << ',' << csv_time(r.pgv.time) << ',' << csv_number(r.pgd.value)
      << ',' << csv_time(r.pgd.time) << ',' << csv_number(r.arias) << ',' << csv_time(r.d5_95)
      << ',' << percent_text(damping);
    for (double v : r.psa) o << ',' << csv_number(v);
    o << ',' << csv_list(unresolved(periods, r.dt, r.samples)) << "\n";
  }
  return o.str();
}

Plot acceleration_plot(const SiteAnalysis& site, const TimeWindow& w) {
  const SiteSummary& s = site.summary;
  Plot p = time_plot(site, w, site.acc, "Acceleration", "acc", "acceleration (cm/s²)", "#1f4e9c");
  p.title = "Acceleration — " + peak_text("PGA", s.pga, "cm/s²", s.dt);
  p.marks.push_back({s.pga.time, site.acc[static_cast<std::size_t>(std::lround(s.pga.time / s.dt))],
                     peak_text("PGA", s.pga, "cm/s²", s.dt)});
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
  const double nyquist = f.df * static_cast<double>(f.amplitude.size() - 1);
  Plot p = amplitude_frame(
      "r" + std::to_string(site.summary.number) + "-fas", "Fourier amplitude spectrum",
      f.df <= 0.01 ? 0.01 : std::pow(10.0, std::floor(std::log10(f.df))), nyquist);
  p.empty_note = "all samples are zero";
  PlotSeries raw = curve({}, {}, "#9ec3e6", 0.8, "raw");
  double top = 0.0;
  for (std::size_t k = 1; k < f.amplitude.size(); ++k) {
    raw.x.push_back(static_cast<double>(k) * f.df);
    raw.y.push_back(f.amplitude[k]);
    if (raw.x.back() >= p.x_min) top = std::max(top, f.amplitude[k]);
  }
  if (top > 0.0) {
    amplitude_range(p, top);
    p.series.push_back(std::move(raw));
    p.series.push_back(curve(site.frequencies, site.smoothed, "#1f4e9c", 1.8, ko_label(ko_b)));
  }
  return p;
}

Plot spectrum_plot(const SiteAnalysis& site, std::span<const double> table, double damping,
                   const ObservedFit* fit, std::span<const double> fit_periods) {
  Plot p =
      spectrum_frame("r" + std::to_string(site.summary.number) + "-psa",
                     "Response spectrum, " + percent_text(damping) + " % damping", site.periods);
  p.series.push_back(curve(site.periods, site.psa, "#1f4e9c", 1.8, "PSA"));
  p.series.push_back(
      dots({table.begin(), table.end()}, site.summary.psa, "#d62728", "summary periods"));
  if (fit != nullptr)
    p.series.push_back(dots({fit_periods.begin(), fit_periods.end()}, fit->observed.psa, "#2ca02c",
                            "observed " + fit->records));
  return p;
}

ReportBuilder::ReportBuilder(std::string source, AnalysisSetup setup, int records_in_file,
                             std::string observed)
    : source_(std::move(source)),
      setup_(std::move(setup)),
      records_in_file_(records_in_file),
      observed_(std::move(observed)) {
  residual_periods_ = setup_.table;
  residual_periods_.insert(residual_periods_.end(), kDistancePeriods.begin(),
                           kDistancePeriods.end());
  std::sort(residual_periods_.begin(), residual_periods_.end());
  residual_periods_.erase(std::unique(residual_periods_.begin(), residual_periods_.end()),
                          residual_periods_.end());
}

std::string ReportBuilder::Site::label() const {
  return site_label(records.front().summary.number, static_cast<int>(records.size()));
}

std::string ReportBuilder::Site::name() const {
  return info.name.empty() ? site_title(records.front().summary) : info.name;
}

ReportBuilder::Record ReportBuilder::make_record(const SiteAnalysis& site,
                                                 const ObservedFit* fit) const {
  Record r;
  r.summary = site.summary;
  r.periods = site.periods;
  r.psa = site.psa;
  r.smoothed = site.smoothed;
  r.window = motion_window(site);
  r.record_length = static_cast<double>(site.acc.size() - 1) * site.summary.dt;
  const std::string stem = "figures/record" + two_digits(site.summary.number) + "_";
  const auto figure = [&](const char* name, const Plot& plot) {
    return Figure{stem + name + ".svg", render_svg(plot, true)};
  };
  r.figures = {
      figure("acceleration", acceleration_plot(site, r.window)),
      figure("velocity", velocity_plot(site, r.window)),
      figure("displacement", displacement_plot(site, r.window)),
      figure("fourier", fourier_plot(site, setup_.ko_b)),
      figure("psa", spectrum_plot(site, setup_.table, setup_.damping, fit, residual_periods_))};
  return r;
}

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
  rotd.series.push_back(curve(setup_.periods, pair.spectrum.rotd50, "#1f4e9c", 2.0, "RotD50"));
  rotd.series.push_back(curve(setup_.periods, pair.spectrum.rotd100, "#d62728", 1.6, "RotD100"));
  rotd.series.push_back(
      curve(setup_.periods, pair.spectrum.geomean, "#555555", 1.3, "geometric mean", "6 3"));
  if (site.fit)
    rotd.series.push_back(dots(residual_periods_, site.fit->observed.psa, "#2ca02c",
                               "observed RotD50 (" + site.fit->records + ")"));

  const std::vector<double>& f = setup_.frequencies;
  Plot eas = amplitude_frame(id + "-eas",
                             "Site " + std::to_string(site.number) + ": " + ko_label(setup_.ko_b),
                             f.empty() ? 0.01 : f.front(), f.empty() ? 1.0 : f.back());
  eas.empty_note = "all samples are zero";
  double top = 0.0;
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

void ReportBuilder::add_site(int number, const SiteInfo& info,
                             std::span<const SiteAnalysis> records, const PairAnalysis* pair,
                             const ObservedFit* fit) {
  Site s;
  s.number = number;
  s.info = info;
  if (fit) s.fit = *fit;
  for (const SiteAnalysis& r : records)
    s.records.push_back(make_record(r, pair == nullptr ? fit : nullptr));
  if (pair) {
    s.pair = *pair;
    s.pair_figures = make_pair_figures(s);
  }
  sites_.push_back(std::move(s));
}

std::vector<SummaryRow> ReportBuilder::summary_rows() const {
  std::vector<SummaryRow> rows;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Site& s : sites_) {
    for (const Record& r : s.records)
      rows.push_back(record_row(r.summary, s.number, s.info,
                                s.pair ? std::to_string(&r - s.records.data() + 1) : ""));
    if (!s.pair) continue;
    const auto measure = [&](const char* name, const std::vector<double>& psa) {
      SummaryRow m;
      m.record = s.label();
      m.site = s.number;
      m.info = s.info;
      m.measure = name;
      m.title = s.name();
      m.dt = s.records[0].summary.dt;
      m.samples = std::min(s.records[0].summary.samples, s.records[1].summary.samples);
      m.pga = m.pgv = m.pgd = {nan, nan};
      m.arias = m.d5_95 = nan;
      m.psa = psa;
      return m;
    };
    SummaryRow rotd50 = measure("rotd50", s.pair->rotd50_table);
    rotd50.pga.value = s.pair->pga_rotd50;
    rotd50.pgv.value = s.pair->pgv_rotd50;
    rows.push_back(rotd50);
    rows.push_back(measure("rotd100", s.pair->rotd100_table));
    rows.push_back(measure("geomean", s.pair->geomean_table));
  }
  return rows;
}

std::string ReportBuilder::fas_csv() const {
  std::ostringstream o;
  o << "frequency_hz";
  for (const Site& s : sites_) {
    for (const Record& r : s.records) o << ",record_" << r.summary.number << "_cm_s";
    if (s.pair)
      o << ",eas_" << s.records[0].summary.number << '_' << s.records[1].summary.number << "_cm_s";
  }
  o << "\n";
  for (std::size_t i = 0; i < setup_.frequencies.size(); ++i) {
    o << csv_number(setup_.frequencies[i]);
    for (const Site& s : sites_) {
      for (const Record& r : s.records) o << ',' << csv_number(r.smoothed[i]);
      if (s.pair) o << ',' << csv_number(s.pair->eas[i]);
    }
    o << "\n";
  }
  return o.str();
}

std::string ReportBuilder::residuals_csv() const {
  std::ostringstream o;
  o << "site,site_name,distance_km,records,observed_records,pga,pgv";
  for (double t : setup_.table) o << ",psa_" << period_text(t) << 's';
  o << ",unresolved_periods_s\n";
  std::vector<SiteResiduals> all;
  for (const Site& s : sites_) {
    const SiteResiduals& r = s.fit->residuals;
    all.push_back(r);
    o << s.number << ',' << csv_text(s.info.name) << ',' << csv_number(s.info.distance_km) << ','
      << s.label() << ',' << s.fit->records << ',' << csv_number(r.pga) << ',' << csv_number(r.pgv);
    for (double t : setup_.table) o << ',' << csv_number(r.psa[period_index(residual_periods_, t)]);
    const SiteSummary& first = s.records.front().summary;
    o << ',' << csv_list(unresolved(setup_.table, first.dt, first.samples)) << "\n";
  }
  const auto stats_row = [&](const char* name, auto value) {
    o << name << ",,,,," << value(column_stats(all, 0)) << ',' << value(column_stats(all, 1));
    for (double t : setup_.table)
      o << ',' << value(column_stats(all, 2 + period_index(residual_periods_, t)));
    o << ",\n";
  };
  stats_row("bias", [](const ResidualStats& s) { return csv_number(s.bias); });
  stats_row("sd", [](const ResidualStats& s) { return csv_number(s.sd); });
  stats_row("count", [](const ResidualStats& s) { return std::to_string(s.count); });
  return o.str();
}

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
                           std::to_string(r.summary.number) + "  " + site_title(r.summary),
                           kDashes[(i / 10) % 7]);
      p.series.push_back(std::move(c));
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
  p.y_min = Plot::kAuto;
  p.legend_columns = 3;
  std::vector<SiteResiduals> all;
  for (const Site& s : sites_) all.push_back(s.fit->residuals);
  std::vector<double> x, bias, lo, hi;
  for (double t : setup_.table) {
    const ResidualStats st = column_stats(all, 2 + period_index(residual_periods_, t));
    x.push_back(t);
    bias.push_back(st.bias);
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
  const char* colours[] = {"#1f77b4", "#d62728", "#2ca02c"};
  for (std::size_t k = 0; k < kDistancePeriods.size(); ++k) {
    std::vector<double> x, y;
    const std::size_t i = period_index(residual_periods_, kDistancePeriods[k]);
    for (const Site& s : sites_) {
      x.push_back(s.info.distance_km);
      y.push_back(s.fit->residuals.psa[i]);
    }
    p.series.push_back(dots(x, y, colours[k], "PSA at " + period_text(kDistancePeriods[k]) + " s"));
  }
  return p;
}

namespace {

// The body of a standalone SVG without its XML declaration, for embedding.
std::string inline_svg(const std::string& svg) {
  const std::size_t at = svg.find("<svg");
  return at == std::string::npos ? svg : svg.substr(at);
}

std::string record_link(int number) {
  return "<a href=\"#record-" + std::to_string(number) + "\">" + std::to_string(number) + "</a>";
}

}  // namespace

void ReportBuilder::write_head(std::ostream& o) const {
  o << "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
       "<meta charset=\"utf-8\"/>\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
       "<title>velmo-report: "
    << xml_escape(source_) << "</title>\n<style>\n"
    << "body{font-family:'DejaVu Sans',Arial,sans-serif;margin:24px auto;max-width:1080px;"
       "padding:0 16px;color:#222;background:#fff}\n"
       "h1{font-size:22px;margin:0 0 4px}h2{font-size:18px;margin:28px 0 8px;"
       "border-bottom:1px solid #ccc;padding-bottom:4px}h3{font-size:15px;margin:18px 0 6px}\n"
       "p.meta{color:#555;margin:0 0 12px}\n"
       "table{border-collapse:collapse;font-size:13px;margin:6px 0 14px}\n"
       "th,td{border:1px solid #ccc;padding:3px 7px;text-align:right;white-space:nowrap}\n"
       "th{background:#f0f3f8}th.t{text-align:left}td.t{text-align:left;white-space:normal;max-"
       "width:320px}\n"
       "tr:nth-child(even) td{background:#fafafa}\n"
       "td.u{color:#999;font-style:italic}tr.m td{background:#eef4ea}\n"
       ".scroll{overflow-x:auto}\n"
       "figure{margin:6px 0}svg{max-width:100%;height:auto}\n"
       ".pair{display:flex;flex-wrap:wrap;gap:8px}\n"
       "nav a{margin-right:10px}\n"
       "</style>\n</head>\n<body>\n";
}

// The page title, what the page shows, and links to every site.
void ReportBuilder::write_intro(std::ostream& o) const {
  std::size_t records = 0;
  for (const Site& s : sites_) records += s.records.size();
  o << "<h1>Report of " << xml_escape(source_) << "</h1>\n";
  o << "<p class=\"meta\">" << records << " of " << records_in_file_ << " record(s) shown, at "
    << sites_.size() << " site(s). Response spectra for " << percent_text(setup_.damping)
    << " % of critical damping. Units: acceleration cm/s², velocity cm/s, displacement cm, "
       "Arias intensity m/s, times s.";
  if (!observed_.empty()) o << " Observed records: " << xml_escape(observed_) << ".";
  o << "</p>\n<nav>";
  for (const Site& s : sites_)
    o << "<a href=\"#site-" << s.number << "\">" << xml_escape(s.label()) << "</a>";
  o << "</nav>\n";
}

void ReportBuilder::write_site_table(std::ostream& o) const {
  o << "<h2>Sites</h2>\n<div class=\"scroll\"><table>\n<thead><tr><th>site</th>"
       "<th class=\"t\">name</th><th>longitude (°)</th><th>latitude (°)</th>"
       "<th>distance (km)</th><th>records</th></tr></thead>\n<tbody>\n";
  for (const Site& s : sites_) {
    o << "<tr><td><a href=\"#site-" << s.number << "\">" << s.number << "</a></td><td class=\"t\">"
      << xml_escape(s.name()) << "</td><td>" << format_value(s.info.longitude) << "</td><td>"
      << format_value(s.info.latitude) << "</td><td>" << format_value(s.info.distance_km)
      << "</td><td>";
    for (const Record& r : s.records)
      o << (&r == &s.records.front() ? "" : " + ") << record_link(r.summary.number);
    o << "</td></tr>\n";
  }
  o << "</tbody></table></div>\n";
}

void ReportBuilder::write_peak_table(std::ostream& o) const {
  o << "<h2>Peak values</h2>\n<div class=\"scroll\"><table>\n<thead><tr><th>record</th>"
       "<th class=\"t\">title</th><th>PGA (cm/s²)</th><th>at (s)</th><th>PGV (cm/s)</th><th>at "
       "(s)</th>"
       "<th>PGD (cm)</th><th>at (s)</th><th>Arias intensity (m/s)</th>"
       "<th>5–95 % duration (s)</th></tr></thead>\n<tbody>\n";
  for (const Site& site : sites_) {
    for (const Record& r : site.records) {
      const SiteSummary& s = r.summary;
      o << "<tr><td>" << record_link(s.number) << "</td><td class=\"t\">"
        << xml_escape(site_title(s)) << "</td><td>" << format_value(s.pga.value) << "</td><td>"
        << format_time(s.pga.time, s.dt) << "</td><td>" << format_value(s.pgv.value) << "</td><td>"
        << format_time(s.pgv.time, s.dt) << "</td><td>" << format_value(s.pgd.value) << "</td><td>"
        << format_time(s.pgd.time, s.dt) << "</td><td>" << format_value(s.arias) << "</td><td>"
        << format_time(s.d5_95.duration(), s.dt) << "</td></tr>\n";
    }
    if (site.pair)
      o << "<tr class=\"m\"><td>" << site.label() << "</td><td class=\"t\">RotD50</td><td>"
        << format_value(site.pair->pga_rotd50) << "</td><td>–</td><td>"
        << format_value(site.pair->pgv_rotd50)
        << "</td><td>–</td><td>–</td><td>–</td><td>–</td><td>–</td></tr>\n";
  }
  o << "</tbody></table></div>\n";
}

void ReportBuilder::write_psa_table(std::ostream& o) const {
  o << "<h2>Pseudo-spectral acceleration (cm/s²), " << percent_text(setup_.damping)
    << " % damping</h2>\n<div class=\"scroll\"><table>\n<thead><tr><th>record</th>"
       "<th class=\"t\">measure</th>";
  for (double t : setup_.table) o << "<th>" << period_text(t) << " s</th>";
  o << "</tr></thead>\n<tbody>\n";
  bool any_unresolved = false;
  const auto row = [&](const std::string& record, const char* measure,
                       const std::vector<double>& psa, const SiteSummary& s, bool m) {
    o << "<tr" << (m ? " class=\"m\"" : "") << "><td>" << record << "</td><td class=\"t\">"
      << measure << "</td>";
    for (std::size_t i = 0; i < psa.size(); ++i) {
      const bool ok = period_resolved(setup_.table[i], s.dt, s.samples);
      any_unresolved = any_unresolved || !ok;
      o << (ok ? "<td>" : "<td class=\"u\">") << format_value(psa[i]) << (ok ? "" : "*") << "</td>";
    }
    o << "</tr>\n";
  };
  for (const Site& site : sites_) {
    for (const Record& r : site.records)
      row(record_link(r.summary.number), site.pair ? "component" : "as recorded", r.summary.psa,
          r.summary, false);
    if (!site.pair) continue;
    const SiteSummary& first = site.records.front().summary;
    row(site.label(), "RotD50", site.pair->rotd50_table, first, true);
    row(site.label(), "RotD100", site.pair->rotd100_table, first, true);
    row(site.label(), "geometric mean", site.pair->geomean_table, first, true);
  }
  o << "</tbody></table></div>\n";
  if (any_unresolved)
    o << "<p class=\"meta\">* not resolved by the record: fewer than 4 samples a period, or a "
         "period longer than a third of the record.</p>\n";
  o << "<p class=\"meta\">The same values are in <a href=\"summary.csv\">summary.csv</a>; the "
       "smoothed Fourier spectra in <a href=\"fas.csv\">fas.csv</a>.</p>\n";
}

void ReportBuilder::write_fit_section(std::ostream& o, const OverallFigures& overall) const {
  o << "<h2>Fit to observed records</h2>\n<p class=\"meta\">Residuals ln(observed / synthetic) "
       "of "
    << xml_escape(observed_)
    << "; for sites of two components, of RotD50. Bias: mean over the sites; sd: standard "
       "deviation.</p>\n<div class=\"scroll\"><table>\n<thead><tr><th>site</th>"
       "<th class=\"t\">name</th><th>PGA</th><th>PGV</th>";
  for (double t : setup_.table) o << "<th>" << period_text(t) << " s</th>";
  o << "</tr></thead>\n<tbody>\n";
  std::vector<SiteResiduals> all;
  for (const Site& s : sites_) {
    const SiteResiduals& r = s.fit->residuals;
    all.push_back(r);
    o << "<tr><td><a href=\"#site-" << s.number << "\">" << s.number << "</a></td><td class=\"t\">"
      << xml_escape(s.name()) << "</td><td>" << format_value(r.pga) << "</td><td>"
      << format_value(r.pgv) << "</td>";
    const SiteSummary& first = s.records.front().summary;
    for (double t : setup_.table) {
      const bool ok = period_resolved(t, first.dt, first.samples);
      o << (ok ? "<td>" : "<td class=\"u\">")
        << format_value(r.psa[period_index(residual_periods_, t)]) << (ok ? "" : "*") << "</td>";
    }
    o << "</tr>\n";
  }
  const auto stats_row = [&](const char* name, double ResidualStats::*field) {
    o << "<tr class=\"m\"><td>" << name << "</td><td class=\"t\"></td><td>"
      << format_value(column_stats(all, 0).*field) << "</td><td>"
      << format_value(column_stats(all, 1).*field) << "</td>";
    for (double t : setup_.table)
      o << "<td>" << format_value(column_stats(all, 2 + period_index(residual_periods_, t)).*field)
        << "</td>";
    o << "</tr>\n";
  };
  stats_row("bias", &ResidualStats::bias);
  stats_row("sd", &ResidualStats::sd);
  o << "</tbody></table></div>\n<p class=\"meta\">The same values are in "
       "<a href=\"residuals.csv\">residuals.csv</a>.</p>\n";
  for (const std::optional<Figure>* f : {&overall.bias, &overall.distance})
    if (*f) o << "<figure>" << inline_svg((*f)->svg) << "</figure>\n";
}

// One record: what it is, its three waveforms, then its two spectra side by side.
void ReportBuilder::write_record_section(std::ostream& o, const Record& r) const {
  const SiteSummary& s = r.summary;
  o << "<h3 id=\"record-" << s.number << "\">Record " << s.number << ": "
    << xml_escape(site_title(s)) << "</h3>\n";
  o << "<p class=\"meta\">" << s.samples << " samples at " << period_text(s.dt) << " s ("
    << format_time(r.record_length, s.dt) << " s).";
  if (!r.window.whole)
    o << " The waveforms show " << format_time(r.window.t0, s.dt) << "–"
      << format_time(r.window.t1, s.dt) << " s, where the motion is.";
  o << " Velocity and displacement: trapezoidal integration, with a linear baseline removed "
       "from the acceleration (fitted so that the displacement keeps no cubic trend).</p>\n";
  const RecordFigures& f = r.figures;
  for (const Figure* w : {&f.acceleration, &f.velocity, &f.displacement})
    o << "<figure>" << inline_svg(w->svg) << "</figure>\n";
  o << "<div class=\"pair\">\n";
  for (const Figure* w : {&f.fourier, &f.psa})
    o << "<figure>" << inline_svg(w->svg) << "</figure>\n";
  o << "</div>\n";
}

// One site: its name and place, its records, then the pair's combined figures.
void ReportBuilder::write_site_section(std::ostream& o, const Site& site) const {
  o << "<h2 id=\"site-" << site.number << "\">Site " << site.number << ": "
    << xml_escape(site.name()) << "</h2>\n<p class=\"meta\">";
  if (std::isfinite(site.info.longitude) && std::isfinite(site.info.latitude))
    o << "Longitude " << format_value(site.info.longitude) << "°, latitude "
      << format_value(site.info.latitude) << "°. ";
  if (std::isfinite(site.info.distance_km))
    o << "Distance " << format_value(site.info.distance_km) << " km. ";
  o << (site.pair ? "Two horizontal components, records " : "Record ") << xml_escape(site.label())
    << ".</p>\n";
  if (site.pair_figures) {
    o << "<div class=\"pair\">\n<figure>" << inline_svg(site.pair_figures->rotd.svg)
      << "</figure>\n<figure>" << inline_svg(site.pair_figures->eas.svg) << "</figure>\n</div>\n";
  }
  for (const Record& r : site.records) write_record_section(o, r);
}

std::string ReportBuilder::index_html(const OverallFigures& overall) const {
  std::ostringstream o;
  write_head(o);
  write_intro(o);
  write_site_table(o);
  write_peak_table(o);
  write_psa_table(o);
  if (!observed_.empty()) write_fit_section(o, overall);
  o << "<h2>Response spectra of all records</h2>\n<figure>" << inline_svg(overall.spectra.svg)
    << "</figure>\n";
  for (const Site& site : sites_) write_site_section(o, site);
  o << "</body>\n</html>\n";
  return o.str();
}

std::vector<ReportFile> ReportBuilder::files() const {
  std::vector<ReportFile> out;
  for (const Site& s : sites_) {
    for (const Record& r : s.records) {
      const RecordFigures& f = r.figures;
      for (const Figure* w : {&f.acceleration, &f.velocity, &f.displacement, &f.fourier, &f.psa})
        out.push_back({w->file, w->svg});
    }
    if (s.pair_figures)
      for (const Figure* w : {&s.pair_figures->rotd, &s.pair_figures->eas})
        out.push_back({w->file, w->svg});
  }
  OverallFigures overall{{"figures/all_psa.svg", render_svg(overlay_plot(), true)}, {}, {}};
  if (!observed_.empty()) {
    overall.bias = Figure{"figures/fit_bias.svg", render_svg(bias_plot(), true)};
    overall.distance = Figure{"figures/fit_distance.svg", render_svg(distance_plot(), true)};
  }
  out.push_back({overall.spectra.file, overall.spectra.svg});
  for (const std::optional<Figure>* f : {&overall.bias, &overall.distance})
    if (*f) out.push_back({(*f)->file, (*f)->svg});
  out.push_back({"summary.csv", summary_csv(summary_rows(), setup_.table, setup_.damping)});
  out.push_back({"fas.csv", fas_csv()});
  if (!observed_.empty()) out.push_back({"residuals.csv", residuals_csv()});
  out.push_back({"index.html", index_html(overall)});
  return out;
}

}  // namespace velmo
