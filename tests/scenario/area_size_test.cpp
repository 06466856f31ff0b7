// An area's size given as its moment in dyne·cm, in N·m or as a moment magnitude: the
// run uses M0 in dyne·cm, converted once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "scenario/scenario.h"
#include "scenario/scenario_keys.h"
#include "tests/scenario/scenario_text.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// The areas of a scenario whose one area gives `size_line` in place of its moment.
std::vector<AreaValues> areas_with(const std::string& size_line) {
  std::string text = "title = \"sizes\"\n" + test_support::medium_and_area();
  text.replace(text.find("moment = 2.0e24"), 15, size_line);
  char templ[] = "/tmp/velmo-area-size-XXXXXX";
  EXPECT_NE(::mkdtemp(templ), nullptr);
  const fs::path file = fs::path(templ) / "s.toml";
  std::ofstream(file) << text;
  std::vector<ScenarioProblem> problems;
  const Scenario s = read_scenario(file.string(), problems);
  fs::remove_all(templ);
  for (const ScenarioProblem& p : problems)
    EXPECT_EQ(p.text().find("area[1]"), std::string::npos) << p.text();  // the sites are absent
  return s.areas;
}

TEST(AreaSize, EachKeyGivesTheMomentInDyneCm) {
  const struct {
    const char* line;
    const char* key;
    double given, moment;
  } cases[] = {
      {"moment = 2.0e24", "moment", 2.0e24, 2.0e24},
      {"moment_nm = 3.5e17", "moment_nm", 3.5e17, 3.5e17 * 1.0e7},
      {"mw = 6.5", "mw", 6.5, std::pow(10.0, 1.5 * 6.5 + 9.1) * 1.0e7},
  };
  for (const auto& c : cases) {
    const std::vector<AreaValues> areas = areas_with(c.line);
    ASSERT_EQ(areas.size(), 1u) << c.line;
    EXPECT_EQ(areas[0].size_key, c.key);
    EXPECT_EQ(areas[0].size_given, c.given);
    EXPECT_DOUBLE_EQ(areas[0].moment, c.moment) << c.line;
    EXPECT_EQ(area_moment_dyne_cm(c.key, c.given), areas[0].moment);
  }
}

}  // namespace
}  // namespace velmo
