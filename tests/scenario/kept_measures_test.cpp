// A run that keeps measures: only run.json and measures.csv, whose values are the
// report's on the records the same run keeps otherwise; [output] keep and --keep.
#include "scenario/kept_measures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "report/measures.h"
#include "report/periods.h"
#include "report/record_file.h"
#include "tests/scenario/legacy_set.h"
#include "tests/scenario/scenario_text.h"
#include "tool/constants.h"

namespace velmo {
namespace {

using test_support::run_scenario_file;
using test_support::ScratchDir;
namespace fs = std::filesystem;

// One site of one component, one of two, on two observed records.
std::string scenario(const std::string& output) {
  // `output` comes last so that its keys fall into the [output] table, the last one opened. The
  // sites give three records in all: ONE's is record 1, PAIR's are 2 and 3.
  return "title = \"kept\"\n" + test_support::medium_and_area() + R"(
[[site]]
name = "ONE"
longitude = 135.03
latitude = 35.02
record = { file = "obs/fort.2", index = 1 }
amplification = 1.3

[[site]]
name = "PAIR"
longitude = 135.06
latitude = 34.98
records = { h1 = { file = "obs/fort.2", index = 1 }, h2 = { file = "obs/fort.2", index = 2 }, azimuths = [10, 100] }
amplification = 1.0

[output]
formats = ["velmo", "sac"]
)" + output;
}

// Lists paths relative to `dir` at every depth. Directories are listed too, so even an empty one
// left behind would show in the comparison.
std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.insert(fs::relative(e.path(), dir).string());
  return names;
}

TEST(KeptMeasures, OnlyTheMeasuresOfTheRecordsTheRunWouldKeep) {
  ScratchDir dir;
  std::mt19937_64 rng(11);
  dir.write("obs/fort.2", test_support::waveform_record(rng, 1, 1200, 0.01, "H1") +
                              test_support::waveform_record(rng, 2, 1100, 0.01, "H2"));
  dir.write("records.toml", scenario("report = false\n"));
  dir.write("measures.toml", scenario("keep = \"measures\"\n"));
  // Three runs on the same input: r keeps the records, m runs the same file but asks for measures
  // by the option, and t asks for them in the scenario file. Different thread counts must not
  // change the result.
  auto r = run_scenario_file(dir.path("records.toml").string(), dir.path("r").string(), 2);
  ASSERT_EQ(r.status, 0) << r.err;
  r = run_scenario_file(dir.path("records.toml").string(), dir.path("m").string(), 2, "measures");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("measures: " + dir.path("m/measures.csv").string()), std::string::npos)
      << r.out;
  r = run_scenario_file(dir.path("measures.toml").string(), dir.path("t").string(), 1);
  ASSERT_EQ(r.status, 0) << r.err;

  // The whole set is compared, so records or SAC files would fail here although the scenario's
  // formats ask for them.
  EXPECT_EQ(files_in(dir.path("m")),
            (std::set<std::string>{".velmo-run", "run.json", "measures.csv"}));
  const std::vector<WaveRecord> kept = read_waveform_file(dir.path("r/records.dat").string());
  ASSERT_EQ(kept.size(), 3u);
  // The measures are taken site by site, so PAIR's two components go in together while ONE's
  // stands alone.
  const std::vector<std::vector<double>> one = {kept[0].wave}, two = {kept[1].wave, kept[2].wave};
  std::vector<RecordMeasures> rows =
      site_measures("ONE", 1, one, kept[0].dt, kModelPeriods, kDefaultDamping);
  // PAIR starts at record 2, after ONE's single record; run.json must give the same number below.
  const std::vector<RecordMeasures> pair =
      site_measures("PAIR", 2, two, kept[1].dt, kModelPeriods, kDefaultDamping);
  rows.insert(rows.end(), pair.begin(), pair.end());
  // The expected text is computed from the samples read back from r/records.dat, so the run that
  // wrote no records must still print the very same digits.
  const std::string expected = measures_csv_header(kModelPeriods) + measures_csv_lines(rows);
  EXPECT_EQ(dir.read("m/measures.csv"), expected);
  EXPECT_EQ(dir.read("t/measures.csv"), expected);  // [output] keep, one thread

  const auto j = nlohmann::json::parse(dir.read("m/run.json"));
  // The entries for records and the legacy directory stay in the file as null, whereas exports and
  // report are left out altogether.
  EXPECT_TRUE(j["records"].is_null());
  EXPECT_EQ(j["measures"], "measures.csv");
  EXPECT_TRUE(j["legacy"]["directory"].is_null());
  EXPECT_FALSE(j.contains("exports"));
  EXPECT_FALSE(j.contains("report"));
  EXPECT_EQ(j["sites"][1]["record"], 2);
  // The peak in run.json must not depend on what the run keeps, so it is compared with the run
  // that kept its records.
  EXPECT_EQ(j["sites"][1]["pga_cm_s2"],
            nlohmann::json::parse(dir.read("r/run.json"))["sites"][1]["pga_cm_s2"]);
}

}  // namespace
}  // namespace velmo
