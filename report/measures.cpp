/*
 * Computes the rows of a site's records, writes them as CSV and reads them back. In memory a
 * missing value is NaN and in the text it is an empty cell, and the writer and the reader convert
 * between the two. The column order is shared by the header text, the line writer, the header
 * check and the row reader, so a change to one needs the same change in the others. When reading,
 * the header is checked first, and its number of fields is then demanded of every row.
 */
#include "report/measures.h"

#include <cmath>
#include <limits>

#include "tool/motion.h"
#include "report/site_analysis.h"
#include "tool/csv_rows.h"
#include "tool/number_text.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// Also the index of the first psa column, both when checking the header and when reading a row.
constexpr int kFixedColumns = 8;  // site .. d5_95

RecordMeasures record_row(const std::string& site, int record, std::span<const double> acc, double dt,
                          std::span<const double> periods, double damping) {
  GroundMotionMeasures m = ground_motion_measures(acc, dt, periods, damping);
  std::vector<double> vel, disp;
  integrate_motion(acc, dt, vel, disp);
  const std::vector<double> husid = husid_curve(acc, dt);
  // Filled by position, so the order must follow the fields of RecordMeasures; `line` is left at
  // 0. The initialisers run from left to right and psa is moved out last, after the scalars of m
  // have been read.
  RecordMeasures r{site, record, "record", m.pga, m.pgv, peak_of(disp, dt).value,
                   arias_intensity(acc, dt), significant_duration(husid, dt).duration(),
                   std::move(m.psa)};
  return r;
}

// A rotated pair has no PGD, Arias intensity or duration here; the three NaN become empty cells in
// the file.
RecordMeasures pair_row(const std::string& site, int record, const char* kind, GroundMotionMeasures m) {
  return {site, record, kind, m.pga, m.pgv, kNone, kNone, kNone, std::move(m.psa)};
}

std::string value_text(double v) { return std::isnan(v) ? std::string() : shortest_text(v); }

// The inverse of value_text: an empty cell is a missing value, not an error. A refusal by
// parse_number is thrown again with the place in the file put before it.
double value_of(const std::string& text, const CsvOrigin& at, const std::string& column) {
  if (text.empty()) return kNone;
  try {
    return parse_number(text, column, "");
  } catch (const ToolError& e) {
    throw ToolError(at.text() + ": " + e.what());
  }
}

std::vector<double> periods_of_header(const CsvRow& header) {
  static const char* const kNames[kFixedColumns] = {"site", "record", "kind", "pga",
                                                    "pgv", "pgd", "arias", "d5_95"};
  const auto& f = header.fields;
  // The length is tested before f[k] is read, so a header that is too short is refused at its
  // first missing column.
  for (int k = 0; k < kFixedColumns; ++k)
    if (static_cast<int>(f.size()) <= k || f[k] != kNames[k])
      throw ToolError(header.origin.text() + ": column " + std::to_string(k + 1) + ": expected \"" +
                      kNames[k] + "\"");
  std::vector<double> periods;
  for (std::size_t k = kFixedColumns; k < f.size(); ++k) {
    const std::string& name = f[k];
    if (!name.starts_with("psa(") || !name.ends_with(")"))
      throw ToolError(header.origin.text() + ": column " + std::to_string(k + 1) +
                      ": expected \"psa(PERIOD)\", found \"" + name + "\"");
    // Strips "psa(" and ")": "psa(0.3)" has 8 characters, so 3 are taken from index 4, giving
    // "0.3". The full name is passed along for the error message.
    periods.push_back(value_of(name.substr(4, name.size() - 5), header.origin, name));
  }
  return periods;
}

RecordMeasures row_of(const CsvRow& row, std::size_t columns) {
  const auto& f = row.fields;
  // Must come before any indexing. The header check has made sure that `columns` is at least 8, so
  // f[0] to f[7] exist from here on.
  if (f.size() != columns)
    throw ToolError(row.origin.text() + ": " + std::to_string(f.size()) + " fields, expected " +
                    std::to_string(columns));
  if (f[2] != "record" && f[2] != "rotd50" && f[2] != "rotd100")
    throw ToolError(row.origin.text() + ": kind: expected record, rotd50 or rotd100, found \"" + f[2] + "\"");
  RecordMeasures r;
  r.site = f[0];
  try {
    // The upper limit of 2^30 keeps the cast to int within range.
    r.record = static_cast<int>(parse_integer(f[1], "record", 1, 1L << 30));
  } catch (const ToolError& e) {
    throw ToolError(row.origin.text() + ": " + e.what());
  }
  r.kind = f[2];
  r.line = row.origin.line;
  r.pga = value_of(f[3], row.origin, "pga");
  r.pgv = value_of(f[4], row.origin, "pgv");
  r.pgd = value_of(f[5], row.origin, "pgd");
  r.arias = value_of(f[6], row.origin, "arias");
  r.d5_95 = value_of(f[7], row.origin, "d5_95");
  for (std::size_t k = kFixedColumns; k < columns; ++k) r.psa.push_back(value_of(f[k], row.origin, "psa"));
  return r;
}

}  // namespace

// With first_record 3, a pair gives the rows 3 and 4 for its components, then rotd50 and rotd100,
// both numbered 3. Any number of components other than two gives the component rows alone.
std::vector<RecordMeasures> site_measures(const std::string& site, int first_record,
                                          std::span<const std::vector<double>> components,
                                          double dt, std::span<const double> periods,
                                          double damping) {
  std::vector<RecordMeasures> rows;
  for (std::size_t c = 0; c < components.size(); ++c)
    rows.push_back(record_row(site, first_record + static_cast<int>(c), components[c], dt, periods, damping));
  if (components.size() == 2) {
    PairMeasures pair = pair_rotd_measures(components[0], components[1], dt, periods, damping);
    rows.push_back(pair_row(site, first_record, "rotd50", std::move(pair.rotd50)));
    rows.push_back(pair_row(site, first_record, "rotd100", std::move(pair.rotd100)));
  }
  return rows;
}

// The fixed part must equal the names that periods_of_header compares with. The periods are
// written in shortest form, so they read back as the same doubles.
std::string measures_csv_header(std::span<const double> periods) {
  std::string s = "site,record,kind,pga,pgv,pgd,arias,d5_95";
  for (double t : periods) s += ",psa(" + shortest_text(t) + ")";
  return s + "\n";
}

std::string measures_csv_lines(std::span<const RecordMeasures> rows) {
  std::string s;
  for (const RecordMeasures& r : rows) {
    // Only the site name is free text and goes through csv_field_text; the kind is one of three
    // plain words.
    s += csv_field_text(r.site, ',') + "," + std::to_string(r.record) + "," + r.kind;
    for (double v : {r.pga, r.pgv, r.pgd, r.arias, r.d5_95}) s += "," + value_text(v);
    for (double v : r.psa) s += "," + value_text(v);
    s += "\n";
  }
  return s;
}

MeasuresTable read_measures_csv(const std::string& file, const std::string& text) {
  const std::vector<CsvRow> rows = csv_rows(file, text, ',');
  if (rows.empty()) throw ToolError(file + ": no header");
  MeasuresTable table;
  table.periods = periods_of_header(rows[0]);
  const std::size_t columns = rows[0].fields.size();
  for (std::size_t k = 1; k < rows.size(); ++k) table.rows.push_back(row_of(rows[k], columns));
  return table;
}

// A rotd50 row wins wherever it stands, even after the site's record rows; otherwise the first
// record row is taken. The pointer goes into table.rows and holds only while that vector is
// neither changed nor destroyed.
const RecordMeasures* summary_row(const MeasuresTable& table, const std::string& site) {
  const RecordMeasures* single = nullptr;
  for (const RecordMeasures& r : table.rows) {
    if (r.site != site) continue;
    if (r.kind == "rotd50") return &r;
    if (r.kind == "record" && !single) single = &r;
  }
  return single;
}

}  // namespace velmo
