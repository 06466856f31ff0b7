// The files of one report: summary.csv, fas.csv, residuals.csv (with observed
// records), the SVG figures and index.html, collected by ReportBuilder.
//
// The CSV files are written by report_csv.cpp (report_csv.h), the figures by
// report_figures.cpp (report_figures.h), the page by report_html.cpp. index.html shows
// the CSV files' values in tables and embeds every figure, which also exists as a file
// of its own under figures/. Nothing in either refers to anything outside the report.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/report_csv.h"
#include "report/report_figures.h"
#include "report/report_text.h"
#include "report/residuals.h"
#include "report/site_analysis.h"
#include "report/site_info.h"
#include "report/svg_plot.h"

namespace velmo {

struct ReportFile {
  std::string name;  // relative to the report directory, '/' separated
  std::string content;
};

// A section of the page from elsewhere (the map, the model comparison) with its files.
struct ReportPart {
  std::string html;
  std::vector<ReportFile> files;
};

// Collects the sites one at a time (their series are dropped once their
// figures are drawn) and produces the report's files, index.html last.
class ReportBuilder {
 public:
  // `observed` names the file of observed records; empty when there is none.
  ReportBuilder(std::string source, AnalysisSetup setup, int records_in_file,
                std::string observed = "");
  // A site of one record, or of two (then `pair` is their analysis). `fit` is
  // given when observed records are.
  void add_site(int number, const SiteInfo& info, std::span<const SiteAnalysis> records,
                const PairAnalysis* pair, const ObservedFit* fit);
  std::vector<ReportFile> files() const;
  // The page's heading (report_heading.h) in place of the input's name, and sections
  // shown after the tables, in the order added.
  void set_heading(std::string html) { heading_ = std::move(html); }
  // The records are a run's synthetics (run.json beside them): each is named by its site
  // and component, the title it carries (its observed record's) shown beside.
  void set_synthetic(bool synthetic) { synthetic_ = synthetic; }
  void add_part(ReportPart part) { parts_.push_back(std::move(part)); }

  // The periods residuals are computed at: the table's and kDistancePeriods.
  const std::vector<double>& residual_periods() const { return residual_periods_; }

 private:
  struct Figure {
    std::string file;  // under figures/
    std::string svg;
  };
  struct RecordFigures {
    Figure acceleration, velocity, displacement;  // against time, in the window
    Figure fourier, psa;                          // the two spectra
  };
  struct Record {
    SiteSummary summary;
    std::string label;  // the site and component of a synthetic, else the record's title
    std::vector<double> periods, psa;  // the plotted spectrum
    std::vector<double> smoothed;      // at setup_.frequencies
    TimeWindow window;
    double record_length = 0.0;
    RecordFigures figures;
  };
  struct PairFigures {
    Figure rotd;  // the components' spectra with RotD50, RotD100 and geometric mean
    Figure eas;   // smoothed amplitude of both components and the effective one
  };
  struct OverallFigures {
    Figure spectra;                        // the response spectra of all records
    std::optional<Figure> bias, distance;  // the fit to observed records
  };
  struct Site {
    int number = 0;
    SiteInfo info;
    std::vector<Record> records;  // 1, or 2 for a pair
    std::optional<PairAnalysis> pair;
    std::optional<PairFigures> pair_figures;
    std::optional<ObservedFit> fit;
    std::string label() const;  // "N" or "N+M"
    std::string name() const;   // the site's name, else its first record's title
  };
  std::string source_;
  AnalysisSetup setup_;
  int records_in_file_;
  std::string observed_;
  std::vector<double> residual_periods_;
  std::vector<Site> sites_;
  std::string heading_;
  std::vector<ReportPart> parts_;
  bool synthetic_ = false;

  Record make_record(const SiteAnalysis& a, const ObservedFit* fit) const;
  // The label of record `k` of a site (report_text.h's record_label).
  std::string label_of(const Site& site, std::size_t k) const;
  PairFigures make_pair_figures(const Site& site) const;
  std::vector<SummaryRow> summary_rows() const;
  std::string fas_csv() const;
  std::string residuals_csv() const;
  Plot overlay_plot() const;
  Plot bias_plot() const;
  Plot distance_plot() const;
  std::string index_html(const OverallFigures& overall) const;
  // The parts of index.html, in page order.
  void write_head(std::ostream& o) const;
  void write_intro(std::ostream& o) const;
  void write_site_table(std::ostream& o) const;
  void write_peak_table(std::ostream& o) const;
  void write_psa_table(std::ostream& o) const;
  void write_fit_section(std::ostream& o, const OverallFigures& overall) const;
  void write_site_section(std::ostream& o, const Site& site) const;
  void write_record_section(std::ostream& o, const Record& record) const;
};

}  // namespace velmo
