/*
 * Turns a short table of frequencies and factors into one factor for each grid frequency, and
 * writes such factors as a spectrum record. The table is first read into rows that are checked to
 * rise strictly in frequency and to have positive factors. The interpolation relies on both: one
 * forward pass finds the interval, and the logarithms of the factors exist.
 */
#include "formats/amplification_table.h"

#include <algorithm>
#include <cmath>

#include "core/grid.h"
#include "formats/text_lines.h"
#include "records/spectrum_record.h"
#include "records/stream.h"

namespace velmo {

namespace {

struct Row {
  double f, a;
};

std::vector<Row> read_table(const std::string& file, std::string_view content) {
  const TextLines t(file, content);
  std::vector<Row> rows;
  bool header = false;
  for (std::size_t n = 1; n <= t.size(); ++n) {
    const std::string_view line = without_comment(t.line(n, ""));
    const auto f = split_fields(line, true);
    if (f.empty()) continue;
    Row r{};
    const bool numbers = f.size() == 2 && parse_double(f[0], r.f) && parse_double(f[1], r.a);
    if (!numbers) {
      // A line counts as the header only if its first field is not a number. A line such as "1.0
      // abc" is taken for a damaged row and fails, even at the top.
      if (rows.empty() && !header && !(f.size() >= 1 && parse_double(f[0], r.f))) {
        header = true;  // one header line before the first row
        continue;
      }
      t.fail(n, "expected two numbers, frequency (Hz) and amplification, found \"" +
                    std::string(trim(line)) + "\"");
    }
    // Written as a negation so that a NaN, for which every comparison is false, is rejected too.
    if (!(r.f >= 0.0))
      t.fail(n, "expected a frequency of 0 Hz or more, found " + std::string(f[0]));
    if (!rows.empty() && !(r.f > rows.back().f))
      t.fail(n, "expected a frequency above the previous row's, found " + std::string(f[0]));
    if (!(r.a > 0.0)) t.fail(n, "expected a positive amplification, found " + std::string(f[1]));
    rows.push_back(r);
  }
  if (rows.empty()) t.fail(t.size(), "expected at least one row: frequency (Hz), amplification");
  return rows;
}

}  // namespace

std::vector<double> import_amplification(const std::string& table) {
  return amplification_from_text(table, read_file(table));
}

std::vector<double> amplification_from_text(const std::string& file, std::string_view content) {
  const std::vector<Row> rows = read_table(file, content);
  std::vector<double> out(kNhalf);
  // Never moves back, since the grid frequencies rise with k. The two end tests below leave only f
  // strictly inside the table, so rows[i + 1] exists; a table of one row never gets past them.
  std::size_t i = 0;  // rows[i].f <= f < rows[i + 1].f
  for (std::size_t k = 0; k < out.size(); ++k) {
    const double f = static_cast<double>(k) * DF;
    if (f <= rows.front().f) {
      out[k] = rows.front().a;
      continue;
    }
    if (f >= rows.back().f) {
      out[k] = rows.back().a;
      continue;
    }
    while (rows[i + 1].f <= f) ++i;
    const Row& lo = rows[i];
    const Row& hi = rows[i + 1];
    if (f == lo.f) {
      out[k] = lo.a;  // a row on the grid gives its value exactly
    } else if (lo.f == 0.0) {
      out[k] = hi.a;  // 0 Hz lies infinitely far below in log frequency
    } else {
      // With rows (1 Hz, 2) and (4 Hz, 8), f = 2 Hz gives t = log 2 / log 4 = 0.5 and the factor
      // exp(log 2 + 0.5·log 4) = 4.
      const double t = (std::log(f) - std::log(lo.f)) / (std::log(hi.f) - std::log(lo.f));
      out[k] = std::exp(std::log(lo.a) + t * (std::log(hi.a) - std::log(lo.a)));
    }
  }
  return out;
}

std::string spectrum_record_text(std::string_view title, std::span<const double> factors,
                                 std::int32_t number) {
  Stream s(1, "fort.1");
  s.attach_text({});
  write_spectrum_record(s, number, title_of(title), DF, factors);
  return s.output();
}

}  // namespace velmo
