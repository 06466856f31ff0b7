// The table at the end of velmo run: the report's figures of each record, in the run's
// site order, before the paths of the outputs.
#include "scenario/run_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenario/legacy_set.h"
#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_scenario_file;
using test_support::ScratchDir;

// The examples come from the source tree, so VELMO_SOURCE_DIR has to be defined when this test is
// compiled.
const fs::path kExamples = fs::path(VELMO_SOURCE_DIR) / "examples";

// Splits at runs of white space, so the padding that aligns the table plays no part in a
// comparison. An empty cell leaves no word at all.
std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// Blank lines are kept, so an index here is the line's place in the text. A newline at the very
// end adds no further element.
std::vector<std::string> lines_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The fields of a CSV line whose quoted fields (titles) hold no figure.
std::vector<std::string> fields_of(const std::string& quoted_line) {
  // The first pass drops quoted text with its commas, so a comma in a title cannot shift the
  // columns: 1,"a, b",2 becomes 1,,2 and still gives three fields.
  std::string line;
  bool quoted = false;
  for (char c : quoted_line) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c != '"') line += c;
  }
  std::vector<std::string> f;
  std::size_t start = 0;
  for (std::size_t c; (c = line.find(',', start)) != std::string::npos; start = c + 1)
    f.push_back(line.substr(start, c - start));
  // No comma follows the last field, so it is added here, even when it is empty.
  f.push_back(line.substr(start));
  return f;
}

std::string fixed(const std::string& number, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::stod(number));
  return buf;
}

// The example's eight sites: each row holds the report's PGA, PGV and PSA (its
// summary.csv, computed apart from the table) and run.json's distance.
TEST(RunTable, HoldsTheReportsFiguresOfEachSite) {
  ScratchDir dir;
  const auto r = run_scenario_file((kExamples / "scenario.toml").string(), dir.path("out").string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_GE(out.size(), 10u) << r.out;
  // Units and periods are words of their own, so the heading has more words than a row has values.
  EXPECT_EQ(words_of(out[0]), (std::vector<std::string>{"site", "component", "distance", "km", "PGA",
                                                       "cm/s²", "PGV", "cm/s", "PSA", "0.3", "s",
                                                       "PSA", "1", "s", "PSA", "3", "s"}));
  EXPECT_EQ(out[10].rfind("records: ", 0), 0u) << r.out;  // then where the outputs are

  const std::vector<std::string> summary = lines_of(read_file(dir.path("out/report/summary.csv")));
  const std::vector<std::string> head = fields_of(summary[0]);
  // Columns are looked up by their heading, so their order in summary.csv does not matter.
  auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(head.begin(), head.end(), name) - head.begin());
  };
  const std::string json = read_file(dir.path("out/run.json"));
  const std::string key = "\"distance_km\": ";
  // Kept across the loop: each search starts after the previous match, so the nth distance in
  // run.json goes with the nth site.
  std::size_t at = 0;
  for (int site = 1; site <= 8; ++site) {
    SCOPED_TRACE(site);
    at = json.find(key, at);
    ASSERT_NE(at, std::string::npos);
    at += key.size();
    const std::string distance = json.substr(at, json.find_first_of(",\n}", at) - at);
    const std::vector<std::string> row = words_of(out[static_cast<std::size_t>(site)]);
    const std::vector<std::string> f = fields_of(summary[static_cast<std::size_t>(site)]);
    char name[16];
    std::snprintf(name, sizeof name, "SITE%02d", site);
    // The component cell is blank for these sites, so a row splits into seven words under a
    // heading that does name the component.
    EXPECT_EQ(row, (std::vector<std::string>{
                       name, fixed(distance, 1), fixed(f[column("pga_cm_s2")], 1),
                       fixed(f[column("pgv_cm_s")], 2), fixed(f[column("psa_0.3s_cm_s2")], 1),
                       fixed(f[column("psa_1s_cm_s2")], 1), fixed(f[column("psa_3s_cm_s2")], 1)}));
  }
}

// Sites of two components: each component, then the pair's RotD50.
TEST(RunTable, PairsGiveTheirComponentsAndRotD50) {
  ScratchDir dir;
  const auto r = run_scenario_file((kExamples / "scenario-2c.toml").string(), dir.path("out").string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  // One heading and three rows for each of eight sites make 25 lines.
  ASSERT_GE(out.size(), 25u) << r.out;
  const std::string kinds[] = {"h1", "h2", "RotD50"};
  for (std::size_t k = 0; k < 24; ++k) {
    const std::vector<std::string> row = words_of(out[k + 1]);
    ASSERT_EQ(row.size(), 8u) << out[k + 1];
    EXPECT_EQ(row[1], kinds[k % 3]) << out[k + 1];
    // The integer division finds the first row of the same site: for k = 7, 7 / 3 * 3 + 1 is 7,
    // the h1 row above the h2 row in out[8].
    EXPECT_EQ(row[2], words_of(out[k / 3 * 3 + 1])[2]) << "one distance per site";
  }
}

}  // namespace
}  // namespace velmo
