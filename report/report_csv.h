// The report's CSV files: one header row, comma-separated, text in double quotes (a quote
// inside doubled); an empty field where a value is undefined or unknown. Their columns
// are listed in docs/outputs.md. summary.csv is made here from its rows; fas.csv and
// residuals.csv from the report's sites (ReportBuilder, report_document.h).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "report/site_analysis.h"
#include "report/site_info.h"

namespace velmo {

// One row of summary.csv: a record as recorded, or one measure of a pair.
struct SummaryRow {
  std::string record;  // record number, or "N+M" for a pair's measure
  int site = 0;        // site number, 1 for the first site of the file
  SiteInfo info;
  std::string component;  // "1" or "2" for a record of a pair, else empty
  std::string measure;    // "record", "rotd50", "rotd100" or "geomean"
  std::string title;
  double dt = 0.0;  // of the record(s)
  std::size_t samples = 0;
  Peak pga, pgv, pgd;  // NaN values where a measure has none
  double arias = 0.0;
  double d5_95 = 0.0;
  std::vector<double> psa;  // at the table periods
};
std::string summary_csv(const std::vector<SummaryRow>& rows, std::span<const double> periods,
                        double damping);
SummaryRow record_row(const SiteSummary& s, int site, const SiteInfo& info,
                      const std::string& component);

}  // namespace velmo
