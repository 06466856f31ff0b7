/*
 * Gathers what the head of a summary page says about a batch, in two passes over different
 * sources. The first reads the run.json of the finished runs for title, arithmetic, magnitude and
 * hypocentre ranges. The second looks for variations.csv tables beside the listed scenarios and
 * turns their numeric columns into phrases with units. Only when the second pass gives no phrase
 * do the ranges of the first one stand in. Read errors are swallowed at each step, so a bad source
 * shortens the description and does not stop it.
 */
#include "batch/study_description.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "batch/scenario_list.h"
#include "tool/csv_rows.h"
#include "tool/number_text.h"
#include "tool/run_json.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "area1_start_longitude" → "area 1 start longitude", with its unit.
std::string column_words(const std::string& column, std::string& unit) {
  auto ends = [&](const char* e) {
    const std::string s(e);
    return column.size() >= s.size() && column.compare(column.size() - s.size(), s.size(), s) == 0;
  };
  // The unit is chosen by the column's ending and glued to the number later, so all but the degree
  // sign carry their own leading blank. An ending not listed gets no unit.
  unit = ends("longitude") || ends("latitude")                     ? "°"
         : ends("depth") || ends("along_strike") || ends("up_dip") ? " km"
         : ends("rupture_velocity")                                ? " km/s"
         : ends("rise_time")                                       ? " s"
                                                                   : "";
  std::string words;
  for (std::size_t i = 0; i < column.size(); ++i) {
    const char c = column[i];
    if (c == '_') {
      words += ' ';
    } else {
      // Only a digit right after a letter is split off: "area1" becomes "area 1", while the second
      // digit of "area12" stays with the first.
      if (i > 0 && std::isdigit(static_cast<unsigned char>(c)) &&
          std::isalpha(static_cast<unsigned char>(column[i - 1])))
        words += ' ';
      words += c;
    }
  }
  return words;
}

std::string range_words(const std::string& what, double low, double high, const std::string& unit) {
  return what + " " + shortest_text(low) + (high > low ? " to " + shortest_text(high) : "") + unit;
}

// The varied columns of the variations.csv files beside the batch's scenarios.
std::vector<std::string> varied_columns(const fs::path& out, std::string& from) {
  std::vector<BatchScenario> scenarios;
  try {
    // A list that cannot be read gives no columns, which sends describe_study to its run.json
    // ranges.
    scenarios = read_scenario_list(out / ".batch" / "scenarios.txt");
  } catch (const std::exception&) {
    return {};
  }
  std::set<std::string> files;
  std::set<fs::path> folders;
  for (const BatchScenario& s : scenarios) {
    files.insert(fs::path(s.file).filename().string());
    folders.insert(fs::path(s.file).parent_path());
  }
  std::vector<std::string> columns;
  std::map<std::string, std::pair<double, double>> ranges;
  for (const fs::path& folder : folders) {
    const fs::path csv = folder / "variations.csv";
    std::error_code ec;
    if (!fs::is_regular_file(csv, ec)) continue;
    std::vector<CsvRow> rows;
    try {
      rows = csv_rows(csv.string(), file_text(csv), ',');
    } catch (const std::exception&) {
      continue;
    }
    if (rows.empty()) continue;
    // Ranges are merged over the tables of all folders, but only the first table that has rows is
    // named as the source.
    from = from.empty() ? csv.string() : from;
    const std::vector<std::string>& header = rows.front().fields;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const std::vector<std::string>& f = rows[r].fields;
      // The first field is taken as the scenario's file and compared without its folder; rows for
      // scenarios outside this batch are skipped.
      if (f.empty() || !files.count(fs::path(f[0]).filename().string())) continue;
      for (std::size_t c = 1; c < header.size() && c < f.size(); ++c) {
        double v = 0.0;
        try {
          // A cell that is not a number is passed over on its own; the rest of its row still
          // counts.
          v = parse_number(f[c], header[c], "");
        } catch (const std::exception&) {
          continue;
        }
        // The first value of a column sets both ends of its range. The separate list keeps the
        // columns in the order they were met, which the map would sort by name.
        auto [it, fresh] = ranges.try_emplace(header[c], v, v);
        if (fresh) columns.push_back(header[c]);
        it->second.first = std::min(it->second.first, v);
        it->second.second = std::max(it->second.second, v);
      }
    }
  }
  std::vector<std::string> varied;
  for (const std::string& c : columns) {
    std::string unit;
    const std::string words = column_words(c, unit);
    varied.push_back(range_words(words, ranges[c].first, ranges[c].second, unit));
  }
  return varied;
}

}  // namespace

StudyDescription describe_study(const fs::path& out, const std::vector<RunEntry>& runs) {
  StudyDescription d;
  d.runs = runs.size();
  struct Range {
    // The range starts inverted, so low <= high holds only once a value has been added.
    double low = INFINITY, high = -INFINITY;
    void add(double v) { low = std::min(low, v), high = std::max(high, v); }
  } mw, lon, lat, depth;
  for (const RunEntry& r : runs) {
    if (r.status.state != RunState::Finished) continue;
    // Counted before run.json is read, so a finished run whose file cannot be read still counts
    // here, though not in the arithmetic.
    ++d.finished;
    RunJson j;
    try {
      j = read_run_json_file((out / r.name / "run.json").string());
    } catch (const std::exception&) {
      continue;
    }
    if (d.title.empty()) d.title = j.title;
    ++d.arithmetic[j.arithmetic];
    if (!j.source) continue;
    mw.add(j.source->mw);
    lon.add(j.source->hypocentre_longitude);
    lat.add(j.source->hypocentre_latitude);
    depth.add(j.source->hypocentre_depth_km);
  }
  // Both ends are set together or not at all; the page tests mw_low alone before it uses mw_high.
  if (mw.low <= mw.high) d.mw_low = mw.low, d.mw_high = mw.high;
  d.varied = varied_columns(out, d.varied_from);
  // Here a quantity with one value, or none, is not listed: Mw 6.5 in all runs gives no phrase,
  // while 6.5 and 7 give "Mw 6.5 to 7".
  if (d.varied.empty()) {
    const std::pair<const char*, const Range*> parts[] = {{"Mw", &mw},
                                                          {"hypocentre longitude", &lon},
                                                          {"hypocentre latitude", &lat},
                                                          {"hypocentre depth", &depth}};
    for (const auto& [what, range] : parts)
      if (range->high > range->low)
        d.varied.push_back(range_words(what, range->low, range->high,
                                       std::string(what).find("depth") != std::string::npos ? " km"
                                       : std::string(what) == "Mw"                         ? ""
                                                                                            : "°"));
  }
  return d;
}

}  // namespace velmo
