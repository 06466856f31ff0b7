// The paged report of a run: an overview linking one page per group of sites, each
// page the report of its sites' records alone.
#include "scenario/paged_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "report/report_main.h"
#include "tests/scenario/legacy_set.h"
#include "tests/scenario/record_texts.h"
#include "tests/scenario/scenario_text.h"

namespace velmo {
namespace {

using test_support::ScratchDir;

TEST(PagedReport, OverviewAndAPagePerGroupOfSites) {
  ScratchDir dir;
  std::mt19937_64 rng(5);
  dir.write("obs/fort.2", test_support::waveform_record(rng, 1, 800, 0.01, "OBS"));
  std::string s = "title = \"paged <run>\"\n" + test_support::medium_and_area();
  const char* sites[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    s += std::string("\n[[site]]\nname = \"") + sites[i] + "\"\nlongitude = " +
         std::to_string(135.02 + 0.03 * i) + "\nlatitude = 35.01\n" +
         (i == 2 ? "records = { h1 = { file = \"obs/fort.2\", index = 1 }, h2 = { file = "
                   "\"obs/fort.2\", index = 1 }, azimuths = [0, 90] }\n"
                 : "record = { file = \"obs/fort.2\", index = 1 }\n") +
         "amplification = 1.0\n";
  }
  dir.write("s.toml", s + "\n[output]\nformats = [\"velmo\"]\nreport = false\n");
  const auto r = test_support::run_scenario_file(dir.path("s.toml").string(), dir.path("run").string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> records = test_support::record_texts(dir.read("run/records.dat"));
  ASSERT_EQ(records.size(), 4u);
  std::vector<long> ends;
  long at = 0;
  for (const std::string& t : records) ends.push_back(at += static_cast<long>(t.size()));

  RunJson j = read_run_json_file(dir.path("run/run.json").string());
  std::ostringstream err;
  ASSERT_EQ(paged_report(dir.path("run"), "quake", ends, j, err, 2), 0) << err.str();
  ASSERT_TRUE(j.report && j.report->directory);
  EXPECT_EQ(j.report->index, "report/index.html");

  const std::string index = dir.read("run/report/index.html");
  EXPECT_NE(index.find("<h1>paged &lt;run&gt;</h1>"), std::string::npos);
  EXPECT_NE(index.find("<svg"), std::string::npos);
  EXPECT_NE(index.find("href=\"sites-0001-0002/index.html\""), std::string::npos);
  EXPECT_NE(index.find("href=\"sites-0003-0003/index.html\""), std::string::npos);
  EXPECT_FALSE(dir.exists("run/records-sites-0001-0002.dat"));  // the pages' copies are gone
  // A page names the run's records as they will be once in place, never its copy.
  const std::string page = dir.read("run/report/sites-0003-0003/index.html");
  EXPECT_NE(page.find("quake/records.dat, from record 3"), std::string::npos);
  EXPECT_EQ(page.find("records-sites-"), std::string::npos);

  // The second page is the report of site C's two records alone.
  dir.write("c.dat", records[2] + records[3]);
  std::ostringstream out, why;
  ASSERT_EQ(run_velmo_report({dir.path("c.dat").string(), "--out", dir.path("c").string()}, out, why), 0)
      << why.str();
  EXPECT_EQ(dir.read("run/report/sites-0003-0003/summary.csv"), dir.read("c/summary.csv"));
  const std::string first = dir.read("run/report/sites-0001-0002/summary.csv");
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 3);  // header, records 1 and 2
}

}  // namespace
}  // namespace velmo
