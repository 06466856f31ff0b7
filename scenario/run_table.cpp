/*
 * Builds the plain-text table of peak motions by reading the records back from the written file
 * rather than from memory. The main loop groups consecutive records of one site, cuts their bytes
 * out of the file with the recorded end offsets, parses them and passes the waves to the measures
 * code. The results collect as rows first, because the site column's width is known only once the
 * last name is in. Padding counts characters instead of bytes, which keeps columns aligned when
 * names or units hold non-ASCII text.
 */
#include "scenario/run_table.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <span>
#include <utility>
#include <vector>

#include "report/measures.h"
#include "report/record_file.h"
#include "scenario/site_distance.h"
#include "tool/utf8_text.h"

namespace velmo {

namespace {

// Tied to the last three entries of kHeads: a changed period needs its head changed too, and
// kDamping is likewise repeated as text in the table's last line.
constexpr double kPeriods[] = {0.3, 1.0, 3.0};  // s
constexpr double kDamping = 0.05;                 // a fraction of critical

// Characters shown (UTF-8 continuation bytes do not count).
std::size_t shown_width(const std::string& text) { return utf8_characters(text); }

// Text wider than the column is returned whole, never cut.
std::string left(const std::string& text, std::size_t width) {
  const std::size_t w = shown_width(text);
  return text + std::string(w < width ? width - w : 0, ' ');
}

std::string right(const std::string& text, std::size_t width) {
  const std::size_t w = shown_width(text);
  return std::string(w < width ? width - w : 0, ' ') + text;
}

std::string fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

struct Row {
  std::string site, component;
  double distance;
  RecordMeasures m;
};

const char* const kHeads[] = {"distance km", "PGA cm/s²", "PGV cm/s", "PSA 0.3 s", "PSA 1 s",
                              "PSA 3 s"};
// The longest head, "distance km", has exactly 11 characters.
constexpr std::size_t kWidth = 11;

std::string row_text(const std::string& site, std::size_t site_width, const std::string& component,
                     const std::vector<std::string>& cells) {
  std::string line = left(site, site_width) + "  " + left(component, 9);
  for (const std::string& c : cells) line += "  " + right(c, kWidth);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

// Bytes [begin, end) of the open records.dat.
std::string bytes_of(std::ifstream& in, const std::string& file, long begin, long end) {
  std::string text(static_cast<std::size_t>(end - begin), '\0');
  in.seekg(begin);
  if (!in.read(text.data(), end - begin))
    throw std::runtime_error(file + ": cannot read (it ends before byte " + std::to_string(end) +
                             ")");
  return text;
}

}  // namespace

std::string run_table(const Scenario& s, const ScenarioInputs& inputs,
                      const std::string& records_file, const std::vector<long>& record_ends) {
  std::ifstream in(records_file, std::ios::binary);
  if (!in) throw std::runtime_error(records_file + ": cannot read");
  std::vector<Row> rows;
  // A stopped run can have fewer ends than planned records; only records with both are looked at.
  const std::size_t written = std::min(record_ends.size(), inputs.records.size());
  for (std::size_t first = 0; first < written;) {
    // The site's records, consecutive in records.dat.
    const auto i = static_cast<std::size_t>(inputs.records[first].site);
    std::size_t last = first;
    while (last + 1 < written && inputs.records[last + 1].site == inputs.records[first].site)
      ++last;
    const SiteValues& site = s.sites[i];
    const std::size_t count = last - first + 1;
    // record_ends[k] is the offset just past record k, so a site starts where the previous record
    // ends. With first = 3 and last = 5 the bytes run from record_ends[2] to record_ends[5].
    const long begin = first == 0 ? 0 : record_ends[first - 1];
    const std::size_t at = first;
    // Advanced before the checks below, so that a skipped site cannot make the loop repeat.
    first = last + 1;
    if (count != site.components.size()) continue;  // a site the run stopped in
    const std::vector<WaveRecord> records =
        parse_waveform_records(bytes_of(in, records_file, begin, record_ends[last]), records_file);
    if (records.size() != count) continue;
    std::vector<std::vector<double>> components;
    for (const WaveRecord& r : records) components.push_back(r.wave);
    // Record numbers count from 1 across the whole file. With at = 3, number is 4, and a measure
    // of record 5 takes label index 5 - 4 = 1.
    const int number = static_cast<int>(at) + 1;
    const double distance = nearest_area_distance(s.areas, site.longitude, site.latitude);
    for (RecordMeasures& m :
         site_measures(site.name, number, components, records.back().dt, kPeriods, kDamping)) {
      if (m.kind == "rotd100") continue;
      const std::string component =
          m.kind == "rotd50" ? "RotD50"
                             : site.components[static_cast<std::size_t>(m.record - number)].label;
      rows.push_back({site.name, component, distance, std::move(m)});
    }
  }
  std::size_t site_width = 4;
  for (const Row& r : rows) site_width = std::max(site_width, shown_width(r.site));
  std::string text = row_text("site", site_width, "component",
                              std::vector<std::string>(std::begin(kHeads), std::end(kHeads)));
  for (const Row& r : rows) {
    // Same order as kHeads, with the spectral values appended after these three.
    std::vector<std::string> cells = {fixed(r.distance, 1), fixed(r.m.pga, 1), fixed(r.m.pgv, 2)};
    for (double v : r.m.psa) cells.push_back(fixed(v, 1));
    text += row_text(r.site, site_width, r.component, cells);
  }
  return text + "(PSA in cm/s², 5 % damping; RotD50: the median over rotations of the pair)\n";
}

}  // namespace velmo
