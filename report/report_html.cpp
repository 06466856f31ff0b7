// index.html: the report's values in tables, every figure embedded.
#include <cmath>
#include <optional>
#include <sstream>

#include "report/page_style.h"
#include "report/report_document.h"
#include "report/report_text.h"

namespace velmo {

namespace {

// The body of a standalone SVG without its XML declaration, for embedding.
std::string inline_svg(const std::string& svg) {
  // An XML declaration may stand only at the very start of a document, so it has to go before the
  // figure is placed inside the page. Text without "<svg" is returned unchanged.
  const std::size_t at = svg.find("<svg");
  return at == std::string::npos ? svg : svg.substr(at);
}

// The target must match the id that write_record_section gives its heading: record 7 links to
// "#record-7".
std::string record_link(int number) {
  return "<a href=\"#record-" + std::to_string(number) + "\">" + std::to_string(number) + "</a>";
}

}  // namespace

// Opens <html> and <body>, which index_html closes after the last section. The source name is
// escaped; the style sheet goes in as it is.
void ReportBuilder::write_head(std::ostream& o) const {
  o << "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
       "<meta charset=\"utf-8\"/>\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
       "<title>velmo-report: "
    << xml_escape(source_) << "</title>\n<style>\n"
    << page_style_css()
    << "</style>\n</head>\n<body>\n";
}

// The page title, what the page shows, and links to every site.
void ReportBuilder::write_intro(std::ostream& o) const {
  // Counts the records of the sites held by the builder, not those of the file, so a report
  // limited to one pair out of six records says "2 of 6".
  std::size_t records = 0;
  for (const Site& s : sites_) records += s.records.size();
  // heading_ is ready HTML and must not be escaped again; the fallback builds its title from the
  // plain source name, which must be.
  if (heading_.empty()) {
    o << "<h1>Report of " << xml_escape(source_) << "</h1>\n";
  } else {
    o << heading_;
  }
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
      << xml_escape(s.name()) << "</td><td>" << coordinate_text(s.info.longitude) << "</td><td>"
      << coordinate_text(s.info.latitude) << "</td><td>" << format_value(s.info.distance_km)
      << "</td><td>";
    // The separator depends on the record's address, so the loop has to bind r by reference: a
    // copy would never equal front() and the list would start with " + ".
    for (const Record& r : s.records)
      o << (&r == &s.records.front() ? "" : " + ") << record_link(r.summary.number);
    o << "</td></tr>\n";
  }
  o << "</tbody></table></div>\n";
}

// synthetic_ adds a second title column. The header, the record rows and the pair rows each test
// it and have to agree: 11 cells a row with it, 10 without. A new column must be added in all
// three places.
void ReportBuilder::write_peak_table(std::ostream& o) const {
  o << "<h2>Peak values</h2>\n<div class=\"scroll\"><table>\n<thead><tr><th>record</th>"
    << (synthetic_ ? "<th class=\"t\">synthetic</th><th class=\"t\">observed record's title</th>"
                   : "<th class=\"t\">title</th>")
    << "<th>PGA (cm/s²)</th><th>at (s)</th><th>PGV (cm/s)</th><th>at "
       "(s)</th>"
       "<th>PGD (cm)</th><th>at (s)</th><th>Arias intensity (m/s)</th>"
       "<th>5–95 % duration (s)</th></tr></thead>\n<tbody>\n";
  for (const Site& site : sites_) {
    for (const Record& r : site.records) {
      const SiteSummary& s = r.summary;
      o << "<tr><td>" << record_link(s.number) << "</td><td class=\"t\">" << xml_escape(r.label)
        << (synthetic_ ? "</td><td class=\"t\">" + xml_escape(site_title(s)) : std::string())
        << "</td><td>" << format_value(s.pga.value) << "</td><td>"
        << format_time(s.pga.time, s.dt) << "</td><td>" << format_value(s.pgv.value) << "</td><td>"
        << format_time(s.pgv.time, s.dt) << "</td><td>" << format_value(s.pgd.value) << "</td><td>"
        << format_time(s.pgd.time, s.dt) << "</td><td>" << format_value(s.arias) << "</td><td>"
        << format_time(s.d5_95.duration(), s.dt) << "</td></tr>\n";
    }
    // The pair's row shows RotD50 for PGA and PGV alone; the six other cells are dashes, so that
    // the row stays as wide as the header.
    if (site.pair)
      o << "<tr class=\"m\"><td>" << site.label() << "</td><td class=\"t\">"
        << (synthetic_ ? xml_escape(site.name()) + " RotD50</td><td class=\"t\">"
                       : std::string("RotD50"))
        << "</td><td>"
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
  // Set by the row lambda through its reference capture, so the footnote explaining the star
  // appears only when a star was written. It has to be read after the last row.
  bool any_unresolved = false;
  // Value i belongs to period i of setup_.table, so psa must keep the table's order and not be
  // longer than it. s supplies only the sampling against which the period is judged; m marks a row
  // of combined measures.
  const auto row = [&](const std::string& record, const char* measure,
                       const std::vector<double>& psa, const SiteSummary& s, bool m) {
    o << "<tr" << (m ? " class=\"m\"" : "") << "><td>" << record << "</td><td class=\"t\">"
      << measure << "</td>";
    for (std::size_t i = 0; i < psa.size(); ++i) {
      // An unresolved value is still printed, but greyed by its class and starred. At 0.01 s
      // sampling a period of 0.03 s has only 3 samples and so gets the star.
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
    // A combined measure has no sampling of its own, so the first component's interval and sample
    // count decide which of the pair's values are starred.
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

// Every site must carry a fit here, as s.fit is dereferenced without a test. index_html calls this
// only when an observed file is named, and write_report then computes a fit for each site it adds.
void ReportBuilder::write_fit_section(std::ostream& o, const OverallFigures& overall) const {
  o << "<h2>Fit to observed records</h2>\n<p class=\"meta\">Residuals ln(observed / synthetic) "
       "of "
    << xml_escape(observed_)
    << "; for sites of two components, of RotD50. Bias: mean over the sites; sd: standard "
       "deviation.</p>\n<div class=\"scroll\"><table>\n<thead><tr><th>site</th>"
       "<th class=\"t\">name</th><th>PGA</th><th>PGV</th>";
  for (double t : setup_.table) o << "<th>" << period_text(t) << " s</th>";
  o << "</tr></thead>\n<tbody>\n";
  // One entry a site, collected while the rows are written; the bias and sd rows below are
  // computed from it, so they must come after the loop.
  std::vector<SiteResiduals> all;
  for (const Site& s : sites_) {
    const SiteResiduals& r = s.fit->residuals;
    all.push_back(r);
    o << "<tr><td><a href=\"#site-" << s.number << "\">" << s.number << "</a></td><td class=\"t\">"
      << xml_escape(s.name()) << "</td><td>" << format_value(r.pga) << "</td><td>"
      << format_value(r.pgv) << "</td>";
    const SiteSummary& first = s.records.front().summary;
    // The residuals are stored at residual_periods_, which need not be the table's list, so each
    // table period is looked up there instead of using its own position.
    for (double t : setup_.table) {
      const bool ok = period_resolved(t, first.dt, first.samples);
      o << (ok ? "<td>" : "<td class=\"u\">")
        << format_value(r.psa[period_index(residual_periods_, t)]) << (ok ? "" : "*") << "</td>";
    }
    o << "</tr>\n";
  }
  // The pointer to member picks which statistic a row shows, so both rows share one layout. Column
  // 0 is PGA, 1 is PGV and 2 + i the residual period i: the fourth residual period is column 5.
  // This numbering has to match column_stats.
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
  // Both figures are optional and are left out without a placeholder.
  for (const std::optional<Figure>* f : {&overall.bias, &overall.distance})
    if (*f) o << "<figure>" << inline_svg((*f)->svg) << "</figure>\n";
}

// One record: what it is, its three waveforms, then its two spectra side by side.
void ReportBuilder::write_record_section(std::ostream& o, const Record& r) const {
  const SiteSummary& s = r.summary;
  o << "<h3 id=\"record-" << s.number << "\">Record " << s.number << ": " << xml_escape(r.label)
    << "</h3>\n<p class=\"meta\">";
  if (synthetic_) o << "Title (its observed record's): " << xml_escape(site_title(s)) << ". ";
  // The interval goes through period_text, which keeps 0.005 as it is, while the length follows
  // the sampling: 60 s reads "60.00" at 0.01 s and "60.000" at 0.005 s.
  o << s.samples << " samples at " << period_text(s.dt) << " s ("
    << format_time(r.record_length, s.dt) << " s).";
  // Written only when the window is a part of the record, so that a reader does not take the plots
  // for the full length.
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
  // This id is the target of the links in the navigation bar and in the site, fit tables; change
  // them together.
  o << "<h2 id=\"site-" << site.number << "\">Site " << site.number << ": "
    << xml_escape(site.name()) << "</h2>\n<p class=\"meta\">";
  // The place needs both coordinates: with one of them not finite the whole sentence is dropped,
  // whereas the site table shows a dash for that one. The distance is tested separately.
  if (std::isfinite(site.info.longitude) && std::isfinite(site.info.latitude))
    o << "Longitude " << coordinate_text(site.info.longitude) << "°, latitude "
      << coordinate_text(site.info.latitude) << "°. ";
  if (std::isfinite(site.info.distance_km))
    o << "Distance " << format_value(site.info.distance_km) << " km. ";
  o << (site.pair ? "Two horizontal components, records " : "Record ") << xml_escape(site.label())
    << ".</p>\n";
  // The combined figures stand before the single records, and only for a site that has them.
  if (site.pair_figures) {
    o << "<div class=\"pair\">\n<figure>" << inline_svg(site.pair_figures->rotd.svg)
      << "</figure>\n<figure>" << inline_svg(site.pair_figures->eas.svg) << "</figure>\n</div>\n";
  }
  for (const Record& r : site.records) write_record_section(o, r);
}

// The order of the calls is the order of the page: tables, added parts, fit, overall spectra, then
// the sites. The links at the top point forward to ids written by the last loop, so a site missing
// there would leave dead links.
std::string ReportBuilder::index_html(const OverallFigures& overall) const {
  std::ostringstream o;
  write_head(o);
  write_intro(o);
  write_site_table(o);
  write_peak_table(o);
  write_psa_table(o);
  // Parts are ready HTML, written unescaped in the order in which parts_ holds them.
  for (const ReportPart& p : parts_) o << p.html;
  if (!observed_.empty()) write_fit_section(o, overall);
  o << "<h2>Response spectra of all records</h2>\n<figure>" << inline_svg(overall.spectra.svg)
    << "</figure>\n";
  for (const Site& site : sites_) write_site_section(o, site);
  o << "</body>\n</html>\n";
  return o.str();
}

}  // namespace velmo
