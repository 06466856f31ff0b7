// The batch summary page of an interrupted study: styled as the report is, headed by
// the scenario's title, its Mw, what the study varied and how many of its runs finished,
// with legends in the colours of what they name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/batch/batch_fixture.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::velmo_command;
using test_support::write_file;

TEST(SummaryPage, AnInterruptedStudySaysWhatItVariedAndHowFarItGot) {
  TempDir tmp;
  write_file(tmp.path() / "base.toml", test_support::tiny_scenario(2));
  const std::string dir = tmp / "study", out = tmp / "runs";
  ProcessResult r =
      velmo_command({"vary", tmp / "base.toml", "-o", dir, "--rupture-velocity", "2.6:3.0:3"});
  ASSERT_EQ(r.status, 0) << r.output;
  // The batch was stopped after two of its three runs: the third never ran.
  std::string list;
  for (const char* name : {"base-001", "base-002", "base-003"})
    list += (fs::path(dir) / (std::string(name) + ".toml")).string() + "\n";
  write_file(fs::path(out) / ".batch" / "scenarios.txt", list);
  for (const char* name : {"base-001", "base-002"}) {
    r = velmo_command({"run", (fs::path(dir) / (std::string(name) + ".toml")).string(), "--out",
                       (fs::path(out) / name).string()});
    ASSERT_EQ(r.status, 0) << r.output;
  }
  r = velmo_command({"batch", "summarize", out});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string page = read_file(fs::path(out) / "summary" / "index.html");

  // The report's style sheet (report/page_style.cpp): its body and its table cells.
  for (const char* rule : {"body{font-family:'DejaVu Sans',Arial,sans-serif;", "p.meta{color:#555",
                           "th.t{text-align:left}"})
    EXPECT_NE(page.find(rule), std::string::npos) << rule;
  EXPECT_NE(page.find("<h1>Batch summary: Tiny</h1>"), std::string::npos) << page;
  EXPECT_NE(page.find("<p class=\"meta\">Mw 6.335; 2 of 3 runs finished.</p>"), std::string::npos)
      << page;
  EXPECT_NE(page.find("Varied: rupture velocity 2.6 to 3 km/s (" +
                      (fs::path(dir) / "variations.csv").string() + ")."),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<td class=\"t\">missing</td><td>1</td><td class=\"t\">base-003</td>"),
            std::string::npos)
      << page;
  // The legend's dot is the colour of the points it names.
  const std::size_t legend = page.find(">median over the runs<");
  ASSERT_NE(legend, std::string::npos);
  const std::size_t dot = page.rfind("<circle", legend);
  EXPECT_NE(page.substr(dot, legend - dot).find("fill=\"#d62728\""),  // the marks' colour
            std::string::npos)
      << page.substr(dot, legend - dot);
  EXPECT_NE(page.find(">16th to 84th percentile<"), std::string::npos);
}

}  // namespace
}  // namespace velmo
