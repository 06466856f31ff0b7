// summary.csv, fas.csv and residuals.csv.
#include "report/report_csv.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "report/report_document.h"
#include "report/report_text.h"
#include "tool/csv_rows.h"

namespace velmo {

namespace {

// Six significant digits: 1234567.0 comes out as 1.23457e+06. NaN and infinity give an empty
// field, and summary_rows relies on that to leave out the values a pair's measure does not have.
std::string csv_number(double v) {
  return std::isfinite(v) ? fmt::format("{:.6g}", v) : "";
}

// Times keep three fixed decimals, so 12.34567 s is written 12.346; a value that is not finite
// gives an empty field here too.
std::string csv_time(double v) {
  return std::isfinite(v) ? fmt::format("{:.3f}", v) : "";
}

// Always in quotes; a text a spreadsheet would run as a formula after an apostrophe.
std::string csv_text(const std::string& s) {
  std::string out = formula_like(s) ? "\"'" : "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    // A control character becomes a space, so a line break inside a title cannot split the row.
    // The cast matters where char is signed: the bytes of a UTF-8 character would otherwise be
    // negative, compare below 0x20 and be blanked.
    out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
  }
  return out + "\"";
}

// Separated by spaces rather than commas so that the whole list stays in one column; no periods
// give an empty field.
std::string csv_list(std::span<const double> periods) {
  std::string out;
  for (double t : periods) out += (out.empty() ? "" : " ") + period_text(t);
  return out;
}

}  // namespace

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

// The number of psa columns comes from `periods` in the header but from r.psa in the rows. Both
// must have the same length and order, or the last columns no longer stand under their names.
std::string summary_csv(const std::vector<SummaryRow>& rows, std::span<const double> periods,
                        double damping) {
  std::ostringstream o;
  // These 18 fixed names must stay in step with the 18 values streamed per row below; a column
  // added to one needs its partner at the same place in the other.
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

// Rows follow the order of the sites. A site gives one row per record, and a pair then adds
// rotd50, rotd100 and geomean.
std::vector<SummaryRow> ReportBuilder::summary_rows() const {
  std::vector<SummaryRow> rows;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Site& s : sites_) {
    // The component number is the record's position in the vector, taken from its address, so the
    // loop must go by reference: the second record of a pair gives 1 + 1 = "2".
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
      // The shorter record decides which periods the pair's rows list as unresolved.
      m.samples = std::min(s.records[0].summary.samples, s.records[1].summary.samples);
      // NaN, not 0, because a zero would be printed as if it had been measured.
      m.pga = m.pgv = m.pgd = {nan, nan};
      m.arias = m.d5_95 = nan;
      m.psa = psa;
      return m;
    };
    SummaryRow rotd50 = measure("rotd50", s.pair->rotd50_table);
    // Just the value is filled in; the time stays NaN and its field empty, since a median over
    // orientations belongs to no single instant.
    rotd50.pga.value = s.pair->pga_rotd50;
    rotd50.pgv.value = s.pair->pgv_rotd50;
    rows.push_back(rotd50);
    rows.push_back(measure("rotd100", s.pair->rotd100_table));
    rows.push_back(measure("geomean", s.pair->geomean_table));
  }
  return rows;
}

// One row per smoothing frequency. The header and the rows walk sites and records in the same
// nested order, the pair's column after its two records, and each smoothed series needs a value
// for every entry of setup_.frequencies.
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

// Needs a fit on every site, since s.fit is dereferenced unchecked; files() calls this only when a
// file of observed records was named.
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
    // Residuals are stored at residual_periods_, which holds the table's periods and others
    // besides, so a table position cannot index them directly.
    for (double t : setup_.table) o << ',' << csv_number(r.psa[period_index(residual_periods_, t)]);
    const SiteSummary& first = s.records.front().summary;
    o << ',' << csv_list(unresolved(setup_.table, first.dt, first.samples)) << "\n";
  }
  // The name stands in the site column and the five commas skip to pga. In column_stats, 0 is PGA,
  // 1 is PGV and 2 + i is the i-th residual period.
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

}  // namespace velmo
