// The measures of a run's records, as a run keeps them without the records
// (measures.csv) and as `velmo batch summarize` uses them.
//
// One row per record (kind "record": PGA, PGV, PGD, Arias intensity, the 5–95 %
// significant duration, PSA) and two per pair of horizontal components (kinds
// "rotd50" and "rotd100": PGA, PGV and PSA of the rotated pair; PGD, Arias and
// D5–95 are empty). Units: cm/s² (PGA, PSA), cm/s (PGV), cm (PGD), m/s (Arias),
// s (D5–95, periods); PSA at 5 % damping unless given. Every value is computed by
// the report's own routines (site_analysis.h) and written as the shortest text
// that reads back to the same double, so a summary of kept measures equals one of
// the records, value for value.
//
// measures.csv: the header `site,record,kind,pga,pgv,pgd,arias,d5_95,psa(T)...`
// with one psa column per period, named `psa(0.3)` (the period in s).
#pragma once

#include <span>
#include <string>
#include <vector>

namespace velmo {

struct RecordMeasures {
  std::string site;
  int record = 0;             // the record's number in the run, from 1 (first of a pair)
  std::string kind;           // "record", "rotd50", "rotd100"
  double pga = 0.0, pgv = 0.0;
  double pgd = 0.0, arias = 0.0, d5_95 = 0.0;  // NaN in the rows of a pair
  std::vector<double> psa;    // at the table's periods
  int line = 0;               // its line in the file read; 0 when computed
};

struct MeasuresTable {
  std::vector<double> periods;  // s
  std::vector<RecordMeasures> rows;
};

// The rows of one site: one record (one row) or two components (four rows: each
// component, then RotD50 and RotD100 of the pair). The components share dt and length.
std::vector<RecordMeasures> site_measures(const std::string& site, int first_record,
                                          std::span<const std::vector<double>> components,
                                          double dt, std::span<const double> periods,
                                          double damping);

// The CSV text: the header line, then one line per row.
std::string measures_csv_header(std::span<const double> periods);
std::string measures_csv_lines(std::span<const RecordMeasures> rows);

// Reads measures.csv; a bad file is refused with ToolError naming FILE:LINE.
MeasuresTable read_measures_csv(const std::string& file, const std::string& text);

// The row a site is summarised by: its one record's, or its pair's RotD50 row.
// Null where the table has no row of that site.
const RecordMeasures* summary_row(const MeasuresTable& table, const std::string& site);

}  // namespace velmo
