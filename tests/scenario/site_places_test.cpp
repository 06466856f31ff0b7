// A station table's sites against their observed records' places: left empty, the
// record's place is taken; given far from it, a warning; no place anywhere, a problem.
#include "scenario/site_places.h"

#include <gtest/gtest.h>

#include <cmath>

#include "formats/sac_file.h"
#include "tests/scenario/scenario_text.h"
#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

using test_support::ScratchDir;

// Each case writes a one-row table, reads it as a scenario and only then calls
// place_sites_from_records, so an empty place has to get through read_scenario without a problem.
TEST(SitePlaces, FromTheRecordWhereTheTableLeavesThemEmpty) {
  ScratchDir dir;
  SacWrite placed;
  placed.stla = 35.25;  // exact in the header's float32
  placed.stlo = 135.5;
  placed.unit = "cm/s2";
  std::vector<double> v(200);
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = std::sin(0.1 * static_cast<double>(k));
  dir.write("placed.sac", sac_file(placed, v));
  // A copy of the placed record without its coordinates, so the two files differ only in whether
  // they give a place.
  SacWrite nowhere = placed;
  nowhere.stla.reset();
  nowhere.stlo.reset();
  dir.write("nowhere.sac", sac_file(nowhere, v));
  const struct {
    const char* row;      // name,longitude,latitude,record
    double lon, lat;      // the site's place afterwards
    const char* warning;  // "" for none
    const char* problem;  // "" for none
  } cases[] = {
      {"A,,,placed.sac", 135.5, 35.25, "", ""},
      {"A,135.505,35.25,placed.sac", 135.505, 35.25, "", ""},  // 0.45 km off
      {"A,135.5,35.31,placed.sac", 135.5, 35.31,
       "sites.csv:2: site A is 6.7 km from the place its record gives (135.5, 35.25)", ""},
      {"A,,,nowhere.sac", 0.0, 0.0, "", "empty, and the record"},
      {"A,135.05,35.08,nowhere.sac", 135.05, 35.08, "", ""},
  };
  for (const auto& c : cases) {
    dir.write("sites.csv",
              std::string("name,longitude,latitude,record,amplification\n") + c.row + ",1.0\n");
    // The sites key has to come before the [medium] header: in TOML a key after a table header
    // belongs to that table.
    dir.write("s.toml", "sites = \"sites.csv\"\n" + test_support::medium_and_area());
    std::vector<ScenarioProblem> problems;
    Scenario s = read_scenario(dir.path("s.toml").string(), problems);
    ASSERT_TRUE(problems.empty()) << c.row << ": " << problems.front().text();
    place_sites_from_records(s, problems);
    ASSERT_EQ(s.sites.size(), 1u);
    EXPECT_DOUBLE_EQ(s.sites[0].longitude, c.lon) << c.row;
    EXPECT_DOUBLE_EQ(s.sites[0].latitude, c.lat) << c.row;
    const std::string w = s.warnings.empty() ? "" : s.warnings.back();
    // An empty string is found in any text, so this search alone would accept an unexpected
    // warning; the comparison of emptiness after it is what holds the cases with none.
    EXPECT_NE(w.find(c.warning), std::string::npos) << c.row << ": " << w;
    EXPECT_EQ(w.empty(), std::string(c.warning).empty()) << c.row << ": " << w;
    const std::string p = problems.empty() ? "" : problems.front().text();
    EXPECT_NE(p.find(c.problem), std::string::npos) << c.row << ": " << p;
    EXPECT_EQ(p.empty(), std::string(c.problem).empty()) << c.row << ": " << p;
  }
}

}  // namespace
}  // namespace velmo
