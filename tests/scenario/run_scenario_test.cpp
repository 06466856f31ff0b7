// velmo run against the console program: the same bytes on equivalent files, the
// legacy files that reproduce a run, a run stopped by a check, and the rules for
// the output directory.
#include "scenario/run_scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/console.h"
#include "records/site_table.h"
#include "run/parameter_file.h"
#include "run/synthesis.h"
#include "scenario/fixed_columns.h"
#include "scenario/scenario_from_legacy.h"
#include "tests/scenario/legacy_set.h"
#include "tests/scenario/scenario_text.h"
#include "tests/support/given_values.h"

namespace velmo {
namespace {

using test_support::LegacySet;
using test_support::random_legacy_set;
using test_support::read_file;
using test_support::run_scenario_file;
using test_support::run_velmo_binary;
using test_support::ScratchDir;
namespace fs = std::filesystem;

const std::string kAnswers = "scenario.par\nout.dat\n";

// The console program's output file on the legacy files in dir.work()/sub.
std::string console_output(const LegacySet& set) {
  ScratchDir dir;
  set.write(dir);
  const auto r = run_velmo_binary(dir, kAnswers);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.files.count("out.dat") ? r.files.at("out.dat") : "";
}

// scenario-from-legacy on dir.work()/legacy, written as dir.work()/s.toml.
std::string scenario_of(const ScratchDir& dir) {
  const std::string toml = scenario_from_legacy(dir.path("legacy/scenario.par").string(),
                                                dir.path("legacy").string(), dir.work().string());
  dir.write("s.toml", toml);
  return dir.path("s.toml").string();
}

nlohmann::json run_json(const ScratchDir& dir, const std::string& out) {
  return nlohmann::json::parse(dir.read(out + "/run.json"));
}

TEST(ScenarioRun, RegressionFixtureFromLegacyGivesTheConsoleProgramsBytes) {
  const fs::path fixture = fs::path(VELMO_SOURCE_DIR) / "tests/run/fixtures/regression";
  ScratchDir dir;
  for (const char* f : {"scenario.par", "fort.1", "fort.2", "fort.3", "fort.4"}) {
    dir.write(std::string("legacy/") + f, read_file(fixture / f));
  }
  const std::string toml = scenario_of(dir);
  const auto r = run_scenario_file(toml, dir.path("out").string(), 2);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string records = dir.read("out/records.dat");
  EXPECT_EQ(records, read_file(fixture / "expected.out"));

  // legacy/ reproduces the run through the console program.
  ScratchDir again;
  for (const char* f : {"scenario.par", "fort.1", "fort.2", "fort.3", "fort.4"}) {
    again.write(f, dir.read(std::string("out/legacy/") + f));
  }
  const auto console = run_velmo_binary(again, dir.read("out/legacy/answers.txt"));
  EXPECT_EQ(console.status, 0) << console.err;
  EXPECT_EQ(console.files.at("records.dat"), records);

  const auto j = run_json(dir, "out");
  EXPECT_EQ(j["status"], "finished");
  EXPECT_EQ(j["threads"], 2);
  ASSERT_EQ(j["sites"].size(), 2u);
  EXPECT_EQ(j["sites"][1]["name"], "site02");
  EXPECT_EQ(j["sites"][1]["longitude"], 135.12);
  EXPECT_GT(j["sites"][0]["pga_cm_s2"].get<double>(), 0.0);
  EXPECT_EQ(j["inputs"].size(), 2u);  // fort.2 and fort.1 of legacy/
  EXPECT_EQ(j["scenario"]["sha256"].get<std::string>().size(), 64u);
}

TEST(ScenarioRun, BundledExampleGivesTheConsoleProgramsBytesOnExamples) {
  const fs::path examples = fs::path(VELMO_SOURCE_DIR) / "examples";
  LegacySet set;
  set.par = read_file(examples / "scenario.par");
  set.fort1 = read_file(examples / "fort.1");
  set.fort2 = read_file(examples / "fort.2");
  set.fort3 = read_file(examples / "fort.3");
  set.fort4 = read_file(examples / "fort.4");
  ScratchDir dir;
  const auto r = run_scenario_file((examples / "scenario.toml").string(), dir.path("out").string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("out/records.dat"), console_output(set));
  EXPECT_TRUE(dir.exists("out/report/index.html"));
  const auto j = run_json(dir, "out");
  EXPECT_EQ(j["sites"][2]["name"], "SITE03");
  // The records come from miniSEED through the importer: the files and their digests.
  EXPECT_EQ(j["inputs"].size(),
            1u + 8u + 1u + 1u);  // stations.csv, 8 records, stations.xml, fort.1
  EXPECT_EQ(j["exports"]["directory"], "exports");
  // Station S08 of the table, channel HNN from the inventory's azimuth 0 of the observed record.
  EXPECT_TRUE(dir.exists("out/exports/XX.S08..HNN.sac") && dir.exists("out/exports/stations.xml"));
}

// The lines of each waveform record of a file (header line, title, IHEAD, RHEAD,
// samples), without their line ends.
std::vector<std::vector<std::string>> records_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  std::vector<std::vector<std::string>> records;
  for (std::size_t i = 0; i < lines.size() && lines[i].size() >= 24;) {
    const std::size_t n = 8 + (std::stoul(lines[i].substr(16, 8)) + 4) / 5;
    if (i + n > lines.size()) break;
    records.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(i),
                         lines.begin() + static_cast<std::ptrdiff_t>(i + n));
    i += n;
  }
  return records;
}

// examples/scenario-2c.toml: the bundled example with a second horizontal record per
// site. Component h1 of each site is the one-component example's record (its phase
// record is the same), but for IHEAD(1), the record's number in the run's fort.2;
// h2 has a synthesis of its own; legacy/ (two sites at each place) gives the same
// bytes through the console program.
TEST(ScenarioRun, BundledTwoComponentExampleGivesH1AsTheOneComponentRunAndH2OfItsOwn) {
  const fs::path examples = fs::path(VELMO_SOURCE_DIR) / "examples";
  LegacySet one;
  one.par = read_file(examples / "scenario.par");
  one.fort1 = read_file(examples / "fort.1");
  one.fort2 = read_file(examples / "fort.2");
  one.fort3 = read_file(examples / "fort.3");
  one.fort4 = read_file(examples / "fort.4");
  const auto want = records_of(console_output(one));
  ASSERT_EQ(want.size(), 8u);

  ScratchDir dir;
  const auto r =
      run_scenario_file((examples / "scenario-2c.toml").string(), dir.path("out").string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string records = dir.read("out/records.dat");
  const auto got = records_of(records);
  ASSERT_EQ(got.size(), 16u);
  for (std::size_t s = 0; s < 8; ++s) {
    const auto& h1 = got[2 * s];
    const auto& h2 = got[2 * s + 1];
    ASSERT_EQ(h1.size(), want[s].size()) << "site " << s + 1;
    for (std::size_t l = 0; l < h1.size(); ++l) {
      if (l == 2) {  // IHEAD(1) to IHEAD(10): the record's number, then the same
        EXPECT_EQ(std::stoi(h1[l].substr(0, 8)), static_cast<int>(2 * s + 1));
        EXPECT_EQ(h1[l].substr(8), want[s][l].substr(8)) << "site " << s + 1;
      } else {
        EXPECT_EQ(h1[l], want[s][l]) << "site " << s + 1 << ", line " << l + 1;
      }
    }
    EXPECT_EQ(std::stoi(h2[2].substr(0, 8)), static_cast<int>(2 * s + 2));
    EXPECT_NE(h2[1], h1[1]);  // its own title
    std::size_t same = 0;
    for (std::size_t l = 8; l < h2.size(); ++l) same += h2[l] == h1[l];
    EXPECT_LT(same, (h2.size() - 8) / 2) << "site " << s + 1 << ": h2 much as h1";
  }

  const auto j = run_json(dir, "out");
  ASSERT_EQ(j["sites"].size(), 8u);
  for (std::size_t s = 0; s < 8; ++s) {
    const auto& site = j["sites"][s];
    EXPECT_EQ(site["components"], 2);
    EXPECT_EQ(site["record"], 2 * s + 1);
    ASSERT_EQ(site["component_records"].size(), 2u);
    EXPECT_EQ(site["component_records"][0]["component"], "h1");
    EXPECT_EQ(site["component_records"][0]["azimuth"], 0.0);
    EXPECT_EQ(site["component_records"][1]["component"], "h2");
    EXPECT_EQ(site["component_records"][1]["azimuth"], 90.0);
    EXPECT_EQ(site["component_records"][1]["record"], 2 * s + 2);
  }
  // The exports: one identifier per component, its orientation, the event.
  const nlohmann::json listing = nlohmann::json::parse(dir.read("out/exports/records.json"));
  ASSERT_EQ(listing["records"].size(), 16u);
  EXPECT_EQ(listing["records"][0]["id"], "XX.S01..HNN");
  EXPECT_EQ(listing["records"][1]["id"], "XX.S01..HNE");
  EXPECT_EQ(listing["records"][1]["azimuth"], 90.0);
  EXPECT_EQ(listing["records"][15]["files"]["mseed"], "XX.S08..HNE.mseed");
  EXPECT_EQ(listing["records"][0]["start_utc"], "1999-12-31T23:59:50.000Z");  // origin − 10 s
  EXPECT_TRUE(dir.exists("out/exports/stations.xml"));

  ScratchDir again;
  for (const char* f : {"scenario.par", "fort.1", "fort.2", "fort.3", "fort.4"}) {
    again.write(f, dir.read(std::string("out/legacy/") + f));
  }
  const auto console = run_velmo_binary(again, dir.read("out/legacy/answers.txt"));
  EXPECT_EQ(console.status, 0) << console.err;
  EXPECT_EQ(console.files.at("records.dat"), records);
}

class RandomLegacySet : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomLegacySet, ScenarioFromLegacyThenRunGivesTheConsoleProgramsBytes) {
  const LegacySet set = random_legacy_set(GetParam());
  const std::string want = console_output(set);
  ASSERT_FALSE(want.empty());
  ScratchDir dir;
  set.write(dir, "legacy");
  const std::string toml = scenario_of(dir);
  for (int threads : {1, 3}) {
    const std::string out = "out" + std::to_string(threads);
    const auto r = run_scenario_file(toml, dir.path(out).string(), threads);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read(out + "/records.dat"), want) << threads << " threads";
    EXPECT_EQ(dir.read(out + "/legacy/scenario.par"), set.par);
    EXPECT_EQ(dir.read(out + "/legacy/fort.3"), set.fort3);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomLegacySet, ::testing::Values(3u, 26u, 41u));

// Two sites whose second record is sampled at 0.02 s: the console program stops with
// "error in fort.2" after the first site's record.
TEST(ScenarioRun, CheckStopsTheRunWithTheConsoleMessageAndKeepsTheRecordsSoFar) {
  ScratchDir dir;
  const LegacySet good = random_legacy_set(5);
  const LegacySet coarse = random_legacy_set(5, 0.02);
  good.write(dir, "good");
  coarse.write(dir, "coarse");
  dir.write("s.toml", test_support::medium_and_area() + R"([[site]]
name = "first"
longitude = 135.03
latitude = 35.02
record = { file = "good/fort.2", index = 1 }
amplification = 1.5
[[site]]
name = "second"
longitude = 135.12
latitude = 34.96
record = { file = "coarse/fort.2", index = 1 }
amplification = { file = "good/fort.1", index = 1 }
)");
  const auto r = run_scenario_file(dir.path("s.toml").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("site 2 (second): error in fort.2"), std::string::npos) << r.err;
  // The default directory: beside the scenario, named after it.
  const std::string records = dir.read("s/records.dat");
  const auto j = run_json(dir, "s");
  EXPECT_EQ(j["status"], "stopped");
  EXPECT_EQ(j["stop"]["site"], 2);
  EXPECT_EQ(j["stop"]["message"], "error in fort.2");
  EXPECT_TRUE(j["sites"][1]["pga_cm_s2"].is_null());
  EXPECT_FALSE(dir.exists("s/report"));

  // The console program on the legacy files stops the same way, with the same record.
  ScratchDir console;
  for (const char* f : {"scenario.par", "fort.1", "fort.2", "fort.3", "fort.4"}) {
    console.write(f, dir.read(std::string("s/legacy/") + f));
  }
  const auto c = run_velmo_binary(console, dir.read("s/legacy/answers.txt"));
  EXPECT_EQ(c.status, 0);
  EXPECT_NE(c.out.find(" error in fort.2\n"), std::string::npos) << c.out;
  EXPECT_EQ(c.files.at("records.dat"), records);
  EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 2 + 2 + 4 + 32768 / 5 + 1);
}

// A constant amplification and a station table against fort.1 and fort.3 written
// here from the record layouts.
TEST(ScenarioRun, StationTableAndConstantAmplificationMatchHandWrittenFiles) {
  ScratchDir dir;
  const LegacySet set = random_legacy_set(17);
  set.write(dir, "legacy");
  const int sites = std::stoi(set.fort3.substr(0, 5));
  std::string csv =
      "name,longitude,latitude,level_factor,onset,time_scale,damping,record,"
      "record_index,amplification\n";
  LegacySet hand = set;
  hand.fort1.clear();
  hand.fort3 = test_support::int_field(sites, 5) + "\n";
  hand.fort4.clear();
  for (int i = 1; i <= sites; ++i) {
    const double lon = 135.0 + 0.05 * i, lat = 35.1 - 0.04 * i;
    csv += "s" + std::to_string(i) + "," + test_support::fixed("%.2f", lon) + "," +
           test_support::fixed("%.2f", lat) + ",1.25," + (i == 1 ? "6.5,0.9,0.04" : ",,") +
           ",legacy/fort.2," + std::to_string(i) + "," + (i == 2 ? "0.75" : "2") + "\n";
    hand.fort3 +=
        test_support::fixed("%8.3f", lon) + test_support::fixed("%8.3f", lat) + "   0.000\n";
    hand.fort4 += i == 1 ? "   1.250   6.500   0.900   0.040\n" : "   1.250\n";
    std::string title = "CONSTANT";
    title.resize(80, ' ');
    hand.fort1 += "    1  0.00305216385\n" + title + "\n";
    const std::string v = test_support::fixed("%15.8f", i == 2 ? 0.75 : 2.0);
    for (int k = 0; k < 16385 / 5; ++k) hand.fort1 += v + v + v + v + v + "\n";
  }
  dir.write("stations.csv", csv);
  const std::string scenario = scenario_from_legacy(
      dir.path("legacy/scenario.par").string(), dir.path("legacy").string(), dir.work().string());
  // The medium and areas of the generated scenario, the sites from the table.
  const std::string head = scenario.substr(0, scenario.find("\n[[site]]"));
  dir.write("t.toml", "sites = \"stations.csv\"\n" + head + "\n[output]\nreport = false\n");
  const auto r = run_scenario_file(dir.path("t.toml").string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("t/records.dat"), console_output(hand));
  EXPECT_FALSE(dir.exists("t/report"));
}

// A site of two components is, for the console program, two sites at one place:
// records.dat holds component 1, then 2, each with its own record's phase.
TEST(ScenarioRun, TwoComponentsAreTwoRecordsInSiteOrder) {
  LegacySet set;
  for (unsigned seed = 1;; ++seed) {  // a set of two sites or more
    set = random_legacy_set(seed);
    if (std::stoi(set.fort3.substr(0, 5)) >= 2) break;
  }
  // The equivalent legacy files: two sites at the first site's place and fort.4 line.
  LegacySet two = set;
  const auto line2 = [](const std::string& t, int n) {
    std::size_t pos = 0;
    for (int l = 1; l < n; ++l) pos = t.find('\n', pos) + 1;
    return t.substr(pos, t.find('\n', pos) + 1 - pos);
  };
  two.fort3 = "    2\n" + line2(set.fort3, 2) + line2(set.fort3, 2);
  two.fort4 = line2(set.fort4, 1) + line2(set.fort4, 1);
  ScratchDir dir;
  set.write(dir, "legacy");
  std::string toml = scenario_from_legacy(dir.path("legacy/scenario.par").string(),
                                          dir.path("legacy").string(), dir.work().string());
  toml = toml.substr(0, toml.find("[[site]]", toml.find("[[site]]") + 1));
  auto swap = [&toml](const std::string& from, const std::string& to) {
    const auto at = toml.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    toml.replace(at, from.size(), to);
  };
  swap("record = { file = \"legacy/fort.2\", index = 1 }",
       "records = { h1 = { file = \"legacy/fort.2\", index = 1 }, h2 = { file = "
       "\"legacy/fort.2\", index = 2 }, azimuths = [0, 90.0] }");
  swap("amplification = { file = \"legacy/fort.1\", index = 1 }",
       "amplification = { h1 = { file = \"legacy/fort.1\", index = 1 }, h2 = { file = "
       "\"legacy/fort.1\", index = 2 } }");
  dir.write("s.toml", toml + "[output]\nreport = false\n");
  const auto r = run_scenario_file(dir.path("s.toml").string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.read("s/records.dat") == console_output(two));
  EXPECT_EQ(dir.read("s/legacy/fort.3"), two.fort3);
  EXPECT_EQ(dir.read("s/legacy/fort.4"), two.fort4);
  const auto j = run_json(dir, "s");
  ASSERT_EQ(j["sites"].size(), 1u);
  EXPECT_EQ(j["sites"][0]["components"], 2);
  EXPECT_EQ(j["sites"][0]["component_records"][1]["component"], "h2");
  EXPECT_EQ(j["sites"][0]["component_records"][1]["azimuth"], 90.0);
  EXPECT_EQ(j["sites"][0]["component_records"][1]["record"], 2);
}

// An amplification table with a row at every grid frequency holds the values of a
// fort.1 record: the run is the console program's on that fort.1.
TEST(ScenarioRun, AmplificationTableThroughTheImporter) {
  const LegacySet set = random_legacy_set(23);
  ScratchDir dir;
  set.write(dir, "legacy");
  std::string toml = scenario_from_legacy(dir.path("legacy/scenario.par").string(),
                                          dir.path("legacy").string(), dir.work().string());
  // Site 1's amplification as a table: its fort.1 record's values, one row each.
  std::istringstream lines(set.fort1);
  std::string line, table = "frequency_hz,amplification\n";
  std::getline(lines, line);
  std::getline(lines, line);
  int k = 0;
  while (k < 16385 && std::getline(lines, line)) {
    for (std::size_t at = 0; at + 15 <= line.size(); at += 15, ++k) {
      const std::string field = line.substr(at, 15);
      table += test_support::fixed("%.17g", k * 0.0030517578807121044) + "," +
               field.substr(field.find_first_not_of(' ')) + "\n";
    }
  }
  dir.write("site1.csv", table);
  const std::string from = "amplification = { file = \"legacy/fort.1\", index = 1 }";
  toml.replace(toml.find(from), from.size(), "amplification = \"site1.csv\"");
  dir.write("s.toml", toml + "[output]\nreport = false\n");
  const auto r = run_scenario_file(dir.path("s.toml").string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.read("s/records.dat") == console_output(set));
}

// `key = V` at or after `from` in `toml` becomes `key = V·(1 + 1e-7)`, a value that no
// F8.3 field holds; returns the new value.
double beyond_the_columns(std::string& toml, std::size_t from, const std::string& key) {
  const std::string name = key + " = ";
  const auto at = toml.find(name, from);
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return 0.0;
  const auto value = at + name.size();
  const auto end = toml.find_first_of(",} \n", value);
  const double v = std::stod(toml.substr(value, end - value)) * (1.0 + 1e-7);
  toml.replace(value, end - value, shortest_real(v));
  return v;
}

// A value that no F8.3 field holds is run with its exact double: the run finishes,
// legacy/ is left out and run.json and the summary name the value; in the scenario file
// or in a station table.
TEST(ScenarioRun, ValueBeyondTheFixedColumnsRunsWithoutLegacyFiles) {
  struct Case {
    const char* section;  // where the key is looked for: "[medium]", "[[area]]", ...
    const char* key;
    const char* named;  // the key in run.json
    const char* short_name;
  };
  const Case cases[] = {
      {"[medium]", "shear_velocity", "medium.shear_velocity", "BETA"},
      {"[[area]]", "moment", "area[1].moment", "M0"},
      {"[[area]]", "rupture_velocity", "area[1].rupture_velocity", "VR"},
      {"[[site]]", "longitude", "site[1].longitude", "SLON"},
      {"[[site]]", "level_factor", "site[1].level_factor", "SFAC"},
      {"nonlinear = {", "damping", "nonlinear.damping", "DAMP"},
      {"stations.csv", "level_factor", "site \"s1\".level_factor", "SFAC"},
  };
  ScratchDir dir;
  random_legacy_set(3).write(dir, "legacy");
  const std::string from_legacy = scenario_from_legacy(
      dir.path("legacy/scenario.par").string(), dir.path("legacy").string(), dir.work().string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    std::string toml = from_legacy, named = c.named;
    double v = 0.0;
    if (std::string(c.section) == "stations.csv") {
      // The first site as the one row of a station table.
      v = 1.25 * (1.0 + 1e-7);
      dir.write("stations.csv",
                "name,longitude,latitude,level_factor,record,record_index,amplification,"
                "amplification_index\ns1,135.1,35.1," +
                    shortest_real(v) + ",legacy/fort.2,1,legacy/fort.1,1\n");
      toml = "sites = \"stations.csv\"\n" + toml.substr(0, toml.find("\n[[site]]"));
    } else {
      const auto section = toml.find(c.section);
      ASSERT_NE(section, std::string::npos) << c.section;
      v = beyond_the_columns(toml, section, c.key);
      if (std::string(c.section) == "nonlinear = {") {
        // site[N] for the N-th [[site]] table.
        int n = 0;
        for (auto at = toml.find("[[site]]"); at < section; at = toml.find("[[site]]", at + 1)) {
          ++n;
        }
        named = "site[" + std::to_string(n) + "]." + named;
      }
    }
    dir.write("s.toml", toml + "\n[output]\nreport = false\n");
    const auto r = run_scenario_file(dir.path("s.toml").string(), dir.path("s").string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(dir.exists("s/legacy"));
    EXPECT_TRUE(dir.exists("s/records.dat"));
    const std::string not_fitting =
        named + " = " + shortest_real(v) + " (" + c.short_name + ", F8.3)";
    const auto j = run_json(dir, "s");
    EXPECT_EQ(j["status"], "finished");
    EXPECT_TRUE(j["legacy"]["directory"].is_null());
    EXPECT_EQ(j["legacy"]["not_fitting"], not_fitting);
    EXPECT_NE(r.out.find("legacy files: skipped (the console program's fixed-column files; " +
                         not_fitting +
                         " does not fit their columns; the results are unaffected)"),
              std::string::npos)
        << r.out;
    if (std::string(c.key) == "longitude") {
      EXPECT_EQ(j["sites"][0]["longitude"].get<double>(), v);
    }
  }
}

// The records of such a run are the synthesis's on the exact doubles: the bytes of an
// in-process synthesis given those values, not those of the values next to them that
// fit (the console program's on the legacy files, which the same synthesis gives when
// the values that fit are given).
TEST(ScenarioRun, ValuesBeyondTheFixedColumnsGiveTheSynthesisOnTheirExactDoubles) {
  ScratchDir dir;
  const LegacySet set = random_legacy_set(3);
  set.write(dir, "legacy");
  std::string toml = scenario_from_legacy(dir.path("legacy/scenario.par").string(),
                                          dir.path("legacy").string(), dir.work().string());
  const double vr = beyond_the_columns(toml, toml.find("[[area]]"), "rupture_velocity");
  const double sfac = beyond_the_columns(toml, toml.find("[[site]]"), "level_factor");
  dir.write("s.toml", toml + "\n[output]\nreport = false\n");
  const auto r = run_scenario_file(dir.path("s.toml").string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string records = dir.read("s/records.dat");

  // In-process, on the legacy texts, with the parameter file's and fort.4's values given.
  auto in_process = [&set](double VR, double SFAC) {
    RunFiles files("scenario.par", "records.dat");
    files.nin.attach_text(set.par);
    files.nout.attach_text({});
    files.fort1.attach_text(set.fort1);
    files.fort2.attach_text(set.fort2);
    files.fort3.attach_text(set.fort3);
    files.fort4.attach_text(set.fort4);
    SiteTable table;
    read_site_table(files.fort3, table.NSITE, table.SLON, table.SLAT, table.SDEP);
    ParameterValues parameters = test_support::parameter_values_of(set.par);
    std::vector<SiteParameters> sites = test_support::site_parameters_of(set.fort4, table.NSITE);
    parameters.areas[0].VR = VR;
    sites[0].SFAC = SFAC;
    Synthesis synthesis(files, table, {&parameters, &sites});
    for (int i = 1; i <= table.NSITE; ++i) synthesis.site(i);
    return files.nout.output();
  };
  EXPECT_TRUE(in_process(vr, sfac) == records);
  const ParameterValues fitting = test_support::parameter_values_of(set.par);
  const double fitting_sfac = test_support::site_parameters_of(set.fort4, 1)[0].SFAC;
  ASSERT_NE(fitting.areas[0].VR, vr);
  const std::string console = console_output(set);
  EXPECT_TRUE(in_process(fitting.areas[0].VR, fitting_sfac) == console);
  EXPECT_FALSE(records == console);
}

TEST(ScenarioRun, OutputDirectoryIsReplacedOnlyOverAnEarlierRun) {
  ScratchDir dir;
  random_legacy_set(9).write(dir, "legacy");
  const std::string toml = scenario_of(dir);
  // Not a run's directory: refused, left as it was, no temporary left beside it.
  dir.write("mine/notes.txt", "keep");
  dir.write("file", "keep");
  for (const char* target : {"mine", "file"}) {
    const auto r = run_scenario_file(toml, dir.path(target).string());
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  }
  EXPECT_EQ(dir.read("mine/notes.txt"), "keep");
  EXPECT_EQ(dir.read("file"), "keep");
  // Missing, then an earlier run, then an earlier run holding a file of the user's
  // (refused naming it, nothing changed), then an empty directory.
  ASSERT_EQ(run_scenario_file(toml, dir.path("run").string()).status, 0);
  const std::string first = dir.read("run/records.dat");
  ASSERT_EQ(run_scenario_file(toml, dir.path("run").string()).status, 0);
  EXPECT_EQ(dir.read("run/records.dat"), first);
  EXPECT_TRUE(dir.exists("run/.velmo-run"));
  dir.write("run/my_analysis.txt", "mine");
  const auto refused = run_scenario_file(toml, dir.path("run").string());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(dir.path("run").string() +
                             ": holds my_analysis.txt, which velmo run did not write"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(dir.read("run/my_analysis.txt"), "mine");
  EXPECT_EQ(dir.read("run/records.dat"), first);
  dir.mkdir("empty");
  EXPECT_EQ(run_scenario_file(toml, dir.path("empty").string()).status, 0);
  for (const auto& e : fs::directory_iterator(dir.work())) {
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
}

}  // namespace
}  // namespace velmo
