// The files of one report: summary.csv, the SVG figures and index.html.
//
// summary.csv has one header row and one row per record, comma-separated, the
// title in double quotes (a quote inside doubled); an empty field where a value
// is undefined (the durations of an all-zero record). index.html shows the same
// values in two tables (peak values; pseudo-spectral accelerations) and embeds
// every figure, which also exists as a file of its own under figures/. Nothing in
// either refers to anything outside the report.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "report/site_analysis.h"
#include "report/svg_plot.h"

namespace velmo {

struct ReportFile {
  std::string name;  // relative to the report directory, '/' separated
  std::string content;
};

std::string summary_csv(const std::vector<SiteSummary>& sites, double damping);

// The figures of one record.
Plot acceleration_plot(const SiteAnalysis& site, const TimeWindow& window);
Plot velocity_plot(const SiteAnalysis& site, const TimeWindow& window);
Plot displacement_plot(const SiteAnalysis& site, const TimeWindow& window);
Plot fourier_plot(const SiteAnalysis& site);
Plot spectrum_plot(const SiteAnalysis& site, double damping);

// Collects the records one at a time (their series are dropped once their
// figures are drawn) and produces the report's files, index.html last.
class ReportBuilder {
 public:
  ReportBuilder(std::string source, double damping, int records_in_file);
  void add(const SiteAnalysis& site);
  std::vector<ReportFile> files() const;

 private:
  struct Figure {
    std::string file;  // under figures/
    std::string svg;
  };
  struct RecordFigures {
    Figure acceleration, velocity, displacement;  // against time, in the window
    Figure fourier, psa;                          // the two spectra
  };
  struct Site {
    SiteSummary summary;
    std::vector<double> periods, psa;
    TimeWindow window;
    double record_length = 0.0;
    RecordFigures figures;
  };
  std::string source_;
  double damping_;
  int records_in_file_;
  std::vector<Site> sites_;

  Plot overlay_plot() const;
  std::string index_html(const std::string& overlay_svg) const;
  // The parts of index.html, in page order.
  void write_head(std::ostream& o) const;
  void write_intro(std::ostream& o) const;
  void write_peak_table(std::ostream& o) const;
  void write_psa_table(std::ostream& o) const;
  void write_record_section(std::ostream& o, const Site& site) const;
};

// A value for a table cell: about four significant digits, "–" when undefined.
std::string format_value(double v);

}  // namespace velmo
