// A run of more records than the console program takes: batches of whole sites, the
// first 62 records the bytes of a run of their sites alone, a record the bytes of a run
// of its own site alone, and no legacy files (run.json says why).
#include "scenario/site_batches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/scenario/legacy_set.h"
#include "tests/scenario/record_texts.h"
#include "tests/scenario/scenario_text.h"

namespace velmo {
namespace {

using test_support::run_scenario_file;
using test_support::ScratchDir;
using test_support::record_texts;

// Site i (from 1) of the many-site scenario: a pair or one component.
bool is_pair(int i) { return (i % 10 == 0 && i <= 40) || i == 60 || i == 65; }

std::string site_text(int i) {
  const std::string record = "{ file = \"obs/fort.2\", index = 1 }";
  std::ostringstream s;
  s << "\n[[site]]\nname = \"S" << i << "\"\nlongitude = " << 135.0 + 0.004 * i
    << "\nlatitude = " << 35.0 + 0.003 * (i % 7) << "\n";
  if (is_pair(i)) {
    s << "records = { h1 = " << record << ", h2 = " << record << ", azimuths = [0, 90] }\n";
  } else {
    s << "record = " << record << "\n";
  }
  s << "amplification = " << (1.0 + 0.01 * (i % 5)) << "\n";
  return s.str();
}

// Sites [first, last] (from 1) as a scenario; NSUP 1 to keep it fast.
std::string scenario(int first, int last) {
  std::string area = test_support::medium_and_area();
  area.replace(area.find("superposition = 2"), 17, "superposition = 1");
  std::string s = "title = \"many\"\n" + area;
  for (int i = first; i <= last; ++i) s += site_text(i);
  return s + "\n[output]\nformats = [\"velmo\"]\nreport = false\n";
}

class ManySites : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937_64 rng(7);
    dir_.write("obs/fort.2", test_support::waveform_record(rng, 1, 900, 0.01, "OBSERVED"));
  }
  // The records of a run of sites [first, last].
  std::vector<std::string> run(int first, int last, const std::string& out) {
    dir_.write(out + ".toml", scenario(first, last));
    const auto r = run_scenario_file(dir_.path(out + ".toml").string(), dir_.path(out).string(), 2);
    EXPECT_EQ(r.status, 0) << r.err;
    return record_texts(dir_.read(out + "/records.dat"));
  }
  ScratchDir dir_;
};

TEST_F(ManySites, RecordsAreThoseOfTheirSitesAlone) {
  // Sites 1–58 hold 62 records (four pairs); 65 sites, 71 records in all.
  const std::vector<std::string> all = run(1, 65, "all");
  ASSERT_EQ(all.size(), 71u);
  const std::vector<std::string> first = run(1, 58, "first");
  ASSERT_EQ(first.size(), 62u);
  for (std::size_t k = 0; k < first.size(); ++k) EXPECT_EQ(all[k], first[k]) << "record " << k + 1;
  EXPECT_EQ(dir_.read("first/records.dat").size(),
            dir_.read("all/records.dat").find(all[62]));  // the same bytes, then the rest

  // One site alone, single and pair, from the second batch.
  const std::vector<std::string> one = run(60, 60, "s60"), last = run(65, 65, "s65");
  ASSERT_EQ(one.size(), 2u);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(all[63], one[0]);
  EXPECT_EQ(all[64], one[1]);
  EXPECT_EQ(all[69], last[0]);
  EXPECT_EQ(all[70], last[1]);
  EXPECT_NE(all[63], all[69]);  // the sites' records differ: the comparisons tell them apart

  const auto j = nlohmann::json::parse(dir_.read("all/run.json"));
  EXPECT_TRUE(j["legacy"]["directory"].is_null());
  EXPECT_NE(j["legacy"]["not_fitting"].get<std::string>().find("71 records"), std::string::npos);
  EXPECT_FALSE(dir_.exists("all/legacy"));
  EXPECT_TRUE(dir_.exists("first/legacy/fort.2"));
  ASSERT_EQ(j["sites"].size(), 65u);
  EXPECT_EQ(j["sites"][64]["record"], 70);
}

// The lines of a record's text.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(ManySitesImported, RecordsNumberedInTheRunAndOtherwiseThoseOfTheSiteAlone) {
  ScratchDir dir;
  const std::string mseed =
      (std::filesystem::path(VELMO_SOURCE_DIR) / "examples/observed/EX.S01..HNX.mseed").string();
  std::string area = test_support::medium_and_area();
  area.replace(area.find("superposition = 2"), 17, "superposition = 1");
  auto scenario_of = [&](int first, int last) {
    std::string s = "title = \"imported\"\n" + area;
    for (int i = first; i <= last; ++i)
      s += "\n[[site]]\nname = \"S" + std::to_string(i) + "\"\nlongitude = " +
           std::to_string(135.0 + 0.004 * i) + "\nlatitude = 35.01\nrecord = { file = '" + mseed +
           "', units = \"cm/s2\" }\namplification = 1.0\n";
    return s + "\n[output]\nformats = [\"velmo\"]\nreport = false\n";
  };
  dir.write("all.toml", scenario_of(1, 64));
  dir.write("one.toml", scenario_of(64, 64));
  for (const char* name : {"all", "one"}) {
    const auto r = run_scenario_file(dir.path(std::string(name) + ".toml").string(),
                                     dir.path(name).string(), 2);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const std::vector<std::string> all = record_texts(dir.read("all/records.dat"));
  const std::vector<std::string> one = record_texts(dir.read("one/records.dat"));
  ASSERT_EQ(all.size(), 64u);
  ASSERT_EQ(one.size(), 1u);
  std::vector<std::string> in_run = lines_of(all[63]), alone = lines_of(one[0]);
  EXPECT_EQ(in_run[2].substr(0, 8), "      64");  // IHEAD(1): the record's number in the run
  EXPECT_EQ(alone[2].substr(0, 8), "       1");
  EXPECT_EQ(lines_of(all[62])[2].substr(0, 8), "      63");
  in_run[2].erase(0, 8);
  alone[2].erase(0, 8);
  EXPECT_EQ(in_run, alone);
}

TEST(SiteBatches, WholeSitesOfAtMostTheLimit) {
  Scenario s;
  for (int n : {1, 2, 1, 1, 2, 2, 1}) {
    SiteValues site;
    site.components.resize(static_cast<std::size_t>(n));
    s.sites.push_back(site);
  }
  const std::vector<SiteBatch> b = site_batches(s, 4);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].sites, 3u);  // 1 + 2 + 1
  EXPECT_EQ(b[0].records, 4u);
  EXPECT_EQ(b[1].first_site, 3u);
  EXPECT_EQ(b[1].first_record, 4u);
  EXPECT_EQ(b[1].records, 3u);  // 1 + 2: the next pair would pass 4
  EXPECT_EQ(b[2].first_site, 5u);
  EXPECT_EQ(b[2].first_record, 7u);
  EXPECT_EQ(b[2].records, 3u);
  EXPECT_TRUE(site_batches(Scenario{}, 4).empty());
}

}  // namespace
}  // namespace velmo
