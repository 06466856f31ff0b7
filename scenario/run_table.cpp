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

namespace velmo {

namespace {

constexpr double kPeriods[] = {0.3, 1.0, 3.0};  // s
constexpr double kDamping = 0.05;                 // a fraction of critical

// Characters shown (UTF-8 continuation bytes do not count).
std::size_t shown_width(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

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
constexpr std::size_t kWidth = 11;

std::string row_text(const std::string& site, std::size_t site_width, const std::string& component,
                     const std::vector<std::string>& cells) {
  std::string line = left(site, site_width) + "  " + left(component, 9);
  for (const std::string& c : cells) line += "  " + right(c, kWidth);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

// Bytes [begin, end) of the file.
std::string bytes_of(const std::string& file, long begin, long end) {
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<std::size_t>(end - begin), '\0');
  if (!in.seekg(begin) || !in.read(text.data(), end - begin))
    throw std::runtime_error(file + ": cannot be read");
  return text;
}

}  // namespace

std::string run_table(const Scenario& s, const ScenarioInputs& inputs,
                      const std::string& records_file, int records_written,
                      std::span<const long> record_ends) {
  // With the records' ends, each site's records are read alone (what the table holds
  // does not grow with the run); without, the whole file at once.
  const std::vector<WaveRecord> all =
      record_ends.empty() ? read_waveform_file(records_file) : std::vector<WaveRecord>{};
  const std::size_t count = record_ends.empty() ? all.size() : record_ends.size();
  std::vector<Row> rows;
  for (std::size_t i = 0; i < s.sites.size(); ++i) {
    const SiteValues& site = s.sites[i];
    std::vector<std::vector<double>> components;
    double dt = 0.0;
    int first = 0;
    std::vector<WaveRecord> own;  // the site's records read alone
    for (int r = 0; r < records_written && static_cast<std::size_t>(r) < count; ++r) {
      if (inputs.records[static_cast<std::size_t>(r)].site != static_cast<int>(i)) continue;
      if (components.empty()) first = r + 1;
      const WaveRecord* record = nullptr;
      if (record_ends.empty()) {
        record = &all[static_cast<std::size_t>(r)];
      } else {
        own = parse_waveform_records(
            bytes_of(records_file, r == 0 ? 0L : record_ends[static_cast<std::size_t>(r) - 1],
                     record_ends[static_cast<std::size_t>(r)]),
            records_file);
        record = &own.front();
      }
      components.push_back(record->wave);
      dt = record->dt;
    }
    if (components.empty() || components.size() != site.components.size()) continue;
    const double distance = nearest_area_distance(s.areas, site.longitude, site.latitude);
    for (RecordMeasures& m : site_measures(site.name, first, components, dt, kPeriods, kDamping)) {
      if (m.kind == "rotd100") continue;
      const std::string component =
          m.kind == "rotd50" ? "RotD50" : site.components[static_cast<std::size_t>(m.record - first)].label;
      rows.push_back({site.name, component, distance, std::move(m)});
    }
  }
  std::size_t site_width = 4;
  for (const Row& r : rows) site_width = std::max(site_width, shown_width(r.site));
  std::string text = row_text("site", site_width, "component",
                              std::vector<std::string>(std::begin(kHeads), std::end(kHeads)));
  for (const Row& r : rows) {
    std::vector<std::string> cells = {fixed(r.distance, 1), fixed(r.m.pga, 1), fixed(r.m.pgv, 2)};
    for (double v : r.m.psa) cells.push_back(fixed(v, 1));
    text += row_text(r.site, site_width, r.component, cells);
  }
  return text + "(PSA in cm/s², 5 % damping; RotD50: the median over rotations of the pair)\n";
}

}  // namespace velmo
