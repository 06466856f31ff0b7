// Plain columns: one value a line (with --dt), or time and value.
#include <cmath>

#include "formats/readers.h"
#include "formats/text_lines.h"
#include "tool/number_text.h"

namespace velmo {

// The first row of numbers fixes the layout, and later rows must match it. With one column dt is
// required; with two the times give the interval and dt only cross-checks it.
RawRecord read_columns(const std::string& file, std::string_view content,
                       std::optional<double> dt) {
  const TextLines t(file, content);
  RawRecord r;
  r.format = "columns";
  std::vector<double> times;
  // last keeps the line number of the newest data row, so checks made after the loop can still
  // point at a line.
  std::size_t columns = 0, last = 0;
  bool header_seen = false;
  for (std::size_t n = 1; n <= t.size(); ++n) {
    const std::string_view line = without_comment(t.line(n, ""));
    const auto fields = split_fields(line, true);
    if (fields.empty()) continue;
    std::vector<double> v(fields.size());
    bool numbers = true;
    for (std::size_t k = 0; k < fields.size(); ++k)
      numbers = numbers && parse_double(fields[k], v[k]);
    if (!numbers) {
      if (columns == 0 && !header_seen) {  // one header line before the data
        header_seen = true;
        continue;
      }
      t.fail(n, "expected " +
                    std::string(columns == 1 ? "one number" : "two numbers (time, value)") +
                    ", found \"" + std::string(trim(line)) + "\"");
    }
    if (columns == 0) {
      if (fields.size() > 2)
        t.fail(n, "expected one or two columns, found " + std::to_string(fields.size()));
      columns = fields.size();
    }
    if (fields.size() != columns)
      t.fail(n, "expected " + std::to_string(columns) + " column(s), found " +
                    std::to_string(fields.size()));
    if (columns == 2) times.push_back(v[0]);
    // The value is the last field in both layouts: the only one of one column, the second of two.
    r.samples.push_back(v.back());
    last = n;
  }
  if (r.samples.empty()) t.fail(t.size(), "expected values, found none");
  if (columns == 1) {
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // intervals.
    if (!dt || !(*dt > 0.0))
      throw FormatError(file + ": one column of values; give the sampling interval with --dt");
    r.dt = *dt;
  } else {
    if (times.size() < 2) t.fail(last, "expected at least two rows to give the sampling interval");
    // The mean over the whole span evens out rounding in single times: 0, 0.01, 0.02 give 0.02 / 2
    // = 0.01 s.
    r.dt = (times.back() - times.front()) / static_cast<double>(times.size() - 1);
    if (!(r.dt > 0.0)) t.fail(last, "expected increasing times");
    // Each time is compared with its place counted from the first, so small errors cannot add up
    // unseen from row to row. At 0.01 s the tolerance is 0.00001 s.
    for (std::size_t k = 0; k < times.size(); ++k)
      if (std::fabs(times[k] - (times.front() + static_cast<double>(k) * r.dt)) > 1e-3 * r.dt)
        throw FormatError(file + ": expected evenly spaced times; row " + std::to_string(k + 1) +
                          " at " + shortest_text(times[k]) + " s is off the interval " +
                          shortest_text(r.dt) + " s");
    if (dt && std::fabs(*dt - r.dt) > 1e-6 * r.dt)
      throw FormatError(file + ": the times give the interval " + shortest_text(r.dt) +
                        " s, not --dt " + shortest_text(*dt));
  }
  return r;
}

}  // namespace velmo
