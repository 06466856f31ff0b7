#include "report/report_document.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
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

std::string summary_csv(const std::vector<SiteSummary>& sites, double damping) {
  std::ostringstream o;
  o << "record,title,pga_cm_s2,pga_time_s,pgv_cm_s,pgv_time_s,pgd_cm,pgd_time_s,arias_m_s,"
       "d5_95_s,damping_pct";
  for (double t : kSummaryPeriods) o << ",psa_" << period_text(t) << "s_cm_s2";
  o << "\n";
  for (const SiteSummary& s : sites) {
    o << s.number << ',' << csv_text(s.title) << ',' << csv_number(s.pga.value) << ','
      << csv_time(s.pga.time) << ',' << csv_number(s.pgv.value) << ',' << csv_time(s.pgv.time)
      << ',' << csv_number(s.pgd.value) << ',' << csv_time(s.pgd.time) << ',' << csv_number(s.arias)
      << ',' << csv_time(s.d5_95.duration()) << ',' << percent_text(damping);
    for (double v : s.psa) o << ',' << csv_number(v);
    o << "\n";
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

Plot fourier_plot(const SiteAnalysis& site) {
  const AmplitudeSpectrum& f = site.fourier;
  Plot p;
  p.id = "r" + std::to_string(site.summary.number) + "-fas";
  p.title = "Fourier amplitude spectrum";
  p.x_label = "frequency (Hz)";
  p.y_label = "Fourier amplitude (cm/s)";
  p.x_scale = AxisScale::Log;
  p.y_scale = AxisScale::Log;
  p.width = 520;
  p.height = 320;
  p.legend_columns = 2;
  p.empty_note = "all samples are zero";
  const double nyquist = f.df * static_cast<double>(f.amplitude.size() - 1);
  p.x_min = f.df <= 0.01 ? 0.01 : std::pow(10.0, std::floor(std::log10(f.df)));
  p.x_max = nyquist;

  PlotSeries raw;
  raw.color = "#9ec3e6";
  raw.width = 0.8;
  raw.label = "raw";
  double top = 0.0;
  for (std::size_t k = 1; k < f.amplitude.size(); ++k) {
    raw.x.push_back(static_cast<double>(k) * f.df);
    raw.y.push_back(f.amplitude[k]);
    if (raw.x.back() >= p.x_min) top = std::max(top, f.amplitude[k]);
  }
  // Smoothed over a third of an octave around 40 centre frequencies a decade.
  PlotSeries smooth;
  smooth.color = "#1f4e9c";
  smooth.width = 1.8;
  smooth.label = "smoothed (1/3 octave)";
  const double lo = std::log10(p.x_min);
  const double hi = std::log10(nyquist);
  for (double e = lo; e <= hi + 1e-9; e += 1.0 / 40.0) {
    const double fc = std::pow(10.0, e);
    const double fa = fc * std::pow(2.0, -1.0 / 6.0);
    const double fb = fc * std::pow(2.0, 1.0 / 6.0);
    const std::size_t ka = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(fa / f.df)));
    const std::size_t kb =
        std::min(f.amplitude.size() - 1, static_cast<std::size_t>(std::floor(fb / f.df)));
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t k = ka; k <= kb; ++k, ++n) sum += f.amplitude[k];
    if (n == 0) continue;  // narrower than the frequency step
    smooth.x.push_back(fc);
    smooth.y.push_back(sum / static_cast<double>(n));
  }
  if (top > 0.0) {
    p.y_max = std::pow(10.0, std::ceil(std::log10(top) - 1e-9));
    p.y_min = p.y_max * 1e-5;
    p.series.push_back(std::move(raw));
    p.series.push_back(std::move(smooth));
  }
  return p;
}

Plot spectrum_plot(const SiteAnalysis& site, double damping) {
  Plot p;
  p.id = "r" + std::to_string(site.summary.number) + "-psa";
  p.title = "Response spectrum, " + percent_text(damping) + " % damping";
  p.x_label = "period (s)";
  p.y_label = "pseudo-spectral acceleration (cm/s²)";
  p.x_scale = AxisScale::Log;
  p.x_min = site.periods.front();
  p.x_max = site.periods.back();
  p.y_min = 0.0;
  p.width = 520;
  p.height = 320;
  p.legend_columns = 2;
  PlotSeries curve;
  curve.x = site.periods;
  curve.y = site.psa;
  curve.width = 1.8;
  curve.label = "PSA";
  p.series.push_back(std::move(curve));
  PlotSeries table;
  table.x.assign(kSummaryPeriods.begin(), kSummaryPeriods.end());
  table.y.assign(site.summary.psa.begin(), site.summary.psa.end());
  table.color = "#d62728";
  table.width = 0.0;
  table.dots = true;
  table.label = "summary periods";
  p.series.push_back(std::move(table));
  return p;
}

ReportBuilder::ReportBuilder(std::string source, double damping, int records_in_file)
    : source_(std::move(source)), damping_(damping), records_in_file_(records_in_file) {}

void ReportBuilder::add(const SiteAnalysis& site) {
  Site s;
  s.summary = site.summary;
  s.periods = site.periods;
  s.psa = site.psa;
  s.window = motion_window(site);
  s.record_length = static_cast<double>(site.acc.size() - 1) * site.summary.dt;
  const std::string stem = "figures/record" + two_digits(site.summary.number) + "_";
  const auto figure = [&](const char* name, const Plot& plot) {
    return Figure{stem + name + ".svg", render_svg(plot, true)};
  };
  s.figures = {figure("acceleration", acceleration_plot(site, s.window)),
               figure("velocity", velocity_plot(site, s.window)),
               figure("displacement", displacement_plot(site, s.window)),
               figure("fourier", fourier_plot(site)), figure("psa", spectrum_plot(site, damping_))};
  sites_.push_back(std::move(s));
}

Plot ReportBuilder::overlay_plot() const {
  Plot p;
  p.id = "all-psa";
  p.title = "Response spectra of all records, " + percent_text(damping_) + " % damping";
  p.x_label = "period (s)";
  p.y_label = "pseudo-spectral acceleration (cm/s²)";
  p.x_scale = AxisScale::Log;
  p.y_min = 0.0;
  p.width = 1040;
  p.height = 400;
  p.legend_columns = 3;
  std::size_t i = 0;
  for (const Site& s : sites_) {
    PlotSeries c;
    c.x = s.periods;
    c.y = s.psa;
    c.color = kPalette[i % 10];
    c.dash = kDashes[(i / 10) % 7];
    c.width = 1.6;
    c.label = std::to_string(s.summary.number) + "  " + site_title(s.summary);
    p.series.push_back(std::move(c));
    ++i;
  }
  if (!sites_.empty()) {
    p.x_min = sites_.front().periods.front();
    p.x_max = sites_.front().periods.back();
  }
  return p;
}

namespace {

// The body of a standalone SVG without its XML declaration, for embedding.
std::string inline_svg(const std::string& svg) {
  const std::size_t at = svg.find("<svg");
  return at == std::string::npos ? svg : svg.substr(at);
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
       ".scroll{overflow-x:auto}\n"
       "figure{margin:6px 0}svg{max-width:100%;height:auto}\n"
       ".pair{display:flex;flex-wrap:wrap;gap:8px}\n"
       "nav a{margin-right:10px}\n"
       "</style>\n</head>\n<body>\n";
}

// The page title, what the page shows, and links to every record.
void ReportBuilder::write_intro(std::ostream& o) const {
  o << "<h1>Report of " << xml_escape(source_) << "</h1>\n";
  o << "<p class=\"meta\">" << sites_.size() << " of " << records_in_file_
    << " record(s) shown. Response spectra for " << percent_text(damping_)
    << " % of critical damping. Units: acceleration cm/s², velocity cm/s, displacement cm, "
       "Arias intensity m/s, times s.</p>\n";
  o << "<nav>";
  for (const Site& s : sites_)
    o << "<a href=\"#record-" << s.summary.number << "\">" << s.summary.number << "</a>";
  o << "</nav>\n";
}

void ReportBuilder::write_peak_table(std::ostream& o) const {
  o << "<h2>Peak values</h2>\n<div class=\"scroll\"><table>\n<thead><tr><th>record</th>"
       "<th class=\"t\">title</th><th>PGA (cm/s²)</th><th>at (s)</th><th>PGV (cm/s)</th><th>at "
       "(s)</th>"
       "<th>PGD (cm)</th><th>at (s)</th><th>Arias intensity (m/s)</th>"
       "<th>5–95 % duration (s)</th></tr></thead>\n<tbody>\n";
  for (const Site& site : sites_) {
    const SiteSummary& s = site.summary;
    o << "<tr><td><a href=\"#record-" << s.number << "\">" << s.number
      << "</a></td><td class=\"t\">" << xml_escape(site_title(s)) << "</td><td>"
      << format_value(s.pga.value) << "</td><td>" << format_time(s.pga.time, s.dt) << "</td><td>"
      << format_value(s.pgv.value) << "</td><td>" << format_time(s.pgv.time, s.dt) << "</td><td>"
      << format_value(s.pgd.value) << "</td><td>" << format_time(s.pgd.time, s.dt) << "</td><td>"
      << format_value(s.arias) << "</td><td>" << format_time(s.d5_95.duration(), s.dt)
      << "</td></tr>\n";
  }
  o << "</tbody></table></div>\n";
}

void ReportBuilder::write_psa_table(std::ostream& o) const {
  o << "<h2>Pseudo-spectral acceleration (cm/s²), " << percent_text(damping_)
    << " % damping</h2>\n<div class=\"scroll\"><table>\n<thead><tr><th>record</th>";
  for (double t : kSummaryPeriods) o << "<th>" << period_text(t) << " s</th>";
  o << "</tr></thead>\n<tbody>\n";
  for (const Site& site : sites_) {
    o << "<tr><td><a href=\"#record-" << site.summary.number << "\">" << site.summary.number
      << "</a></td>";
    for (double v : site.summary.psa) o << "<td>" << format_value(v) << "</td>";
    o << "</tr>\n";
  }
  o << "</tbody></table></div>\n";
  o << "<p class=\"meta\">The same values are in <a href=\"summary.csv\">summary.csv</a>.</p>\n";
}

// One record: what it is, its three waveforms, then its two spectra side by side.
void ReportBuilder::write_record_section(std::ostream& o, const Site& site) const {
  const SiteSummary& s = site.summary;
  o << "<h2 id=\"record-" << s.number << "\">Record " << s.number << ": "
    << xml_escape(site_title(s)) << "</h2>\n";
  o << "<p class=\"meta\">" << s.samples << " samples at " << period_text(s.dt) << " s ("
    << format_time(site.record_length, s.dt) << " s).";
  if (!site.window.whole)
    o << " The waveforms show " << format_time(site.window.t0, s.dt) << "–"
      << format_time(site.window.t1, s.dt) << " s, where the motion is.";
  o << " Velocity and displacement: trapezoidal integration, with a linear baseline removed "
       "from the acceleration (fitted so that the displacement keeps no cubic trend).</p>\n";
  const RecordFigures& f = site.figures;
  for (const Figure* w : {&f.acceleration, &f.velocity, &f.displacement})
    o << "<figure>" << inline_svg(w->svg) << "</figure>\n";
  o << "<div class=\"pair\">\n";
  for (const Figure* w : {&f.fourier, &f.psa})
    o << "<figure>" << inline_svg(w->svg) << "</figure>\n";
  o << "</div>\n";
}

std::string ReportBuilder::index_html(const std::string& overlay_svg) const {
  std::ostringstream o;
  write_head(o);
  write_intro(o);
  write_peak_table(o);
  write_psa_table(o);
  o << "<h2>Response spectra of all records</h2>\n<figure>" << inline_svg(overlay_svg)
    << "</figure>\n";
  for (const Site& site : sites_) write_record_section(o, site);
  o << "</body>\n</html>\n";
  return o.str();
}

std::vector<ReportFile> ReportBuilder::files() const {
  std::vector<ReportFile> out;
  std::vector<SiteSummary> summaries;
  for (const Site& s : sites_) {
    summaries.push_back(s.summary);
    const RecordFigures& f = s.figures;
    for (const Figure* w : {&f.acceleration, &f.velocity, &f.displacement, &f.fourier, &f.psa})
      out.push_back({w->file, w->svg});
  }
  const std::string overlay = render_svg(overlay_plot(), true);
  out.push_back({"figures/all_psa.svg", overlay});
  out.push_back({"summary.csv", summary_csv(summaries, damping_)});
  out.push_back({"index.html", index_html(overlay)});
  return out;
}

}  // namespace velmo
