// Values a user most likely mistyped: one warning each, at the value's key; the run
// goes on with them (and run.json lists them) unless --strict makes them refusals.
#include "scenario/value_warnings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "scenario/run_scenario.h"
#include "tests/scenario/legacy_set.h"
#include "tests/scenario/scenario_text.h"

namespace velmo {
namespace {

// The area of scenario_text.h and one site 3 km from it.
Scenario plausible() {
  Scenario s;
  s.file = "s.toml";
  s.medium = {2.7, 3.5, 100.0, 0.7};
  AreaValues a;
  a.start_longitude = 135.0;
  a.start_latitude = 35.0;
  a.start_depth = 8.0;
  a.length = 6.0;
  a.width = 4.0;
  a.start_along_strike = 2.0;
  a.start_up_dip = 1.5;
  a.strike = 20.0;
  a.dip = 75.0;
  a.moment = 2.0e24;
  a.rupture_velocity = 2.7;
  a.rise_time = 0.6;
  a.line = 7;
  s.areas.push_back(a);
  SiteValues site;
  site.name = "KOBE";
  site.longitude = 135.03;
  site.latitude = 35.02;
  site.origin = "s.toml:30";
  site.key = "site[1]";
  s.sites.push_back(site);
  return s;
}

struct Mistyped {
  const char* name;
  std::function<void(Scenario&)> change;
  const char* key;   // the key the warning names
  const char* says;  // a part of what it says
  int line;
};

void PrintTo(const Mistyped& m, std::ostream* os) { *os << m.name; }

class ValueWarning : public ::testing::TestWithParam<Mistyped> {};

TEST(ValueWarnings, APlausibleScenarioHasNone) {
  EXPECT_TRUE(value_warnings(plausible()).empty());
  // The edges of each range are still plausible.
  Scenario s = plausible();
  s.areas[0].dip = 90.0;
  s.areas[0].rise_time = 0.0;
  s.areas[0].moment = std::pow(10.0, 1.5 * (9.4 + 10.7));
  EXPECT_TRUE(value_warnings(s).empty());
}

TEST_P(ValueWarning, IsOneLineAtTheKey) {
  Scenario s = plausible();
  GetParam().change(s);
  const std::vector<ScenarioProblem> w = value_warnings(s);
  ASSERT_EQ(w.size(), 1u) << (w.empty() ? "" : w[0].text() + " / " + w.back().text());
  EXPECT_EQ(w[0].key, GetParam().key);
  EXPECT_EQ(w[0].line, GetParam().line);
  EXPECT_NE(w[0].what.find(GetParam().says), std::string::npos) << w[0].text();
}

const Mistyped kMistyped[] = {
    {"swapped", [](Scenario& s) { std::swap(s.sites[0].longitude, s.sites[0].latitude); },
     "site[1].longitude", "swapped", 30},
    // 900 m given as km (deeper still, the motion would also come after the record).
    {"depth_in_metres", [](Scenario& s) { s.areas[0].start_depth = 900.0; },
     "area[1].start_depth", "in metres", 7},
    {"shear_velocity_in_metres", [](Scenario& s) { s.medium.shear_velocity = 3500.0; },
     "medium.shear_velocity", "m/s", 1},
    {"rupture_velocity_in_metres", [](Scenario& s) { s.areas[0].rupture_velocity = 2700.0; },
     "area[1].rupture_velocity", "m/s", 7},
    {"moment_in_newton_metres", [](Scenario& s) { s.areas[0].moment = 2.0e17; },
     "area[1].moment", "Mw 0.8007", 7},
    {"moment_too_large", [](Scenario& s) { s.areas[0].moment = 1.0e31; },
     "area[1].moment", "outside 3–9.5", 7},
    {"above_the_ground", [](Scenario& s) { s.areas[0].start_depth = 1.0; },
     "area[1].width", "above the ground", 7},
    {"dip_beyond_90", [](Scenario& s) { s.areas[0].dip = 100.0; }, "area[1].dip", "0–90", 7},
    {"negative_rise_time", [](Scenario& s) { s.areas[0].rise_time = -0.6; },
     "area[1].rise_time", "negative", 7},
    {"far", [](Scenario& s) { s.sites[0].latitude = 38.0; }, "site[1].longitude",
     "farther than 300 km", 30},
    // Close enough for the flat earth, but its motion comes after the record's end.
    {"after_the_record", [](Scenario& s) { s.areas[0].start_time = 330.0; },
     "site[1].longitude", "after the end of the 327.68 s record", 30},
};

INSTANTIATE_TEST_SUITE_P(Cases, ValueWarning, ::testing::ValuesIn(kMistyped),
                         [](const auto& info) { return std::string(info.param.name); });

// A moment in N·m: the run warns once and goes on (run.json lists it); --strict refuses it
// and writes nothing.
TEST(ValueWarnings, RunWarnsAndStrictRefuses) {
  test_support::ScratchDir dir;
  test_support::random_legacy_set(3).write(dir, "good");
  std::string text = test_support::medium_and_area();
  text.replace(text.find("moment = 2.0e24"), 15, "moment = 2.0e17");
  dir.write("s.toml", text + R"([[site]]
name = "first"
longitude = 135.03
latitude = 35.02
record = { file = "good/fort.2", index = 1 }
amplification = 1.5
[output]
formats = ["velmo"]
report = false
)");
  const std::string scenario = dir.path("s.toml").string();
  std::ostringstream out, err;
  RunOptions strict;
  strict.scenario = scenario;
  strict.out = dir.path("strict").string();
  strict.threads = 1;
  strict.strict = true;
  EXPECT_EQ(run_scenario(strict, out, err, false), 1);
  EXPECT_NE(err.str().find("s.toml:7: area[1].moment: "), std::string::npos) << err.str();
  EXPECT_FALSE(dir.exists("strict"));

  const auto r = test_support::run_scenario_file(scenario, dir.path("r").string(), 1);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("velmo run: warning: " + scenario + ":7: area[1].moment: "),
            std::string::npos)
      << r.err;
  const auto j = nlohmann::json::parse(dir.read("r/run.json"));
  ASSERT_EQ(j["warnings"].size(), 1u) << j.dump();
  EXPECT_NE(j["warnings"][0].get<std::string>().find("Mw 0.8007"), std::string::npos);
}

}  // namespace
}  // namespace velmo
