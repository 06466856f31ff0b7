// A run's exports against a standalone `velmo export-records` of its records.dat with
// the run.json beside it: the same files, byte for byte (records.json names its input).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>

#include "formats/commands.h"
#include "formats/readers.h"
#include "formats/utc_time.h"
#include "tests/scenario/legacy_set.h"
#include "tests/scenario/scenario_text.h"

namespace velmo {
namespace {

using test_support::run_scenario_file;
using test_support::ScratchDir;
namespace fs = std::filesystem;

std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    out[e.path().filename().string()] = test_support::read_file(e.path());
  return out;
}

TEST(RunExports, StandaloneExportBesideRunJsonWritesTheRunsFiles) {
  ScratchDir dir;
  std::mt19937_64 rng(5);
  dir.write("obs/fort.2", test_support::waveform_record(rng, 1, 1200, 0.01, "H1") +
                              test_support::waveform_record(rng, 2, 1100, 0.01, "H2"));
  dir.write("s.toml", "title = \"exports, compared\"\norigin_time = \"2026-12-20T12:00:55.1237Z\"\n" +
                          test_support::medium_and_area() + R"(
[[site]]
name = "ONE"
station = "ON1"
longitude = 135.03
latitude = 35.02
record = { file = "obs/fort.2", index = 1 }
amplification = 1.3

[[site]]
name = "PAIR"
longitude = 135.06
latitude = 34.98
records = { h1 = { file = "obs/fort.2", index = 1 }, h2 = { file = "obs/fort.2", index = 2 }, azimuths = [0, 90] }
amplification = 1.0

[output]
formats = ["velmo", "sac", "mseed", "at2", "csv"]
report = false
)");
  const auto r = run_scenario_file(dir.path("s.toml").string(), dir.path("run").string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string records = dir.path("run/records.dat").string();
  ASSERT_EQ(export_records_main({"-o", dir.path("again").string(), records}), 0);

  auto run_files = files_of(dir.path("run/exports"));
  auto again = files_of(dir.path("again"));
  ASSERT_EQ(run_files.size(), 3u * 4u + 2u);  // 3 records, 4 formats, stations.xml, records.json
  for (auto* files : {&run_files, &again}) {  // records.json names its source
    nlohmann::json j = nlohmann::json::parse((*files)["records.json"]);
    j.erase("source");
    (*files)["records.json"] = j.dump();
  }
  for (const auto& [name, text] : run_files) EXPECT_EQ(again[name], text) << name;
  EXPECT_EQ(again.size(), run_files.size());

  // What they hold: the station code, the channels of the pair, the start 10 s before
  // the origin (to 0.1 ms in miniSEED), the run's title in the AT2 header.
  EXPECT_TRUE(run_files.count("XX.ON1..HNX.mseed"));
  EXPECT_TRUE(run_files.count("XX.PAIR..HNN.sac") && run_files.count("XX.PAIR..HNE.sac"));
  const RawRecord m = read_mseed("m", run_files["XX.PAIR..HNE.mseed"], "");
  EXPECT_EQ(iso8601_us(*m.start_us), "2026-12-20T12:00:45.123700Z");
  const std::string at2 = run_files["XX.PAIR..HNE.at2"];
  EXPECT_EQ(at2.substr(0, at2.find('\n', at2.find('\n') + 1)),
            "VELMO SYNTHETIC RECORD\nexports; compared, 2026-12-20, XX.PAIR, 90");
  const std::string xml = run_files["stations.xml"];
  const nlohmann::json run = nlohmann::json::parse(dir.read("run/run.json"));
  if (!std::getenv("SOURCE_DATE_EPOCH")) {  // which would be taken instead
    EXPECT_NE(xml.find("<Created>" + run["start_utc"].get<std::string>().substr(0, 19) + ".000Z"),
              std::string::npos);
  }

  // The same records.dat elsewhere, without run.json: the defaults, as before.
  dir.write("alone/records.dat", dir.read("run/records.dat"));
  ASSERT_EQ(export_records_main({"--format", "sac", "-o", dir.path("plain").string(),
                                 dir.path("alone/records.dat").string()}),
            0);
  EXPECT_TRUE(dir.exists("plain/XX.S001..HNX.sac") && dir.exists("plain/XX.S003..HNX.sac"));
}

}  // namespace
}  // namespace velmo
