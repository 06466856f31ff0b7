// The report velmo run makes of its records (in the run's temporary directory, before
// the rename): a synthetic is named by its site and component, the title it carries
// (its observed record's) stands in a column of its own, and the sites' coordinates
// are shown as the scenario gives them.
#include <gtest/gtest.h>

#include <string>

#include "tests/scenario/legacy_set.h"
#include "tests/scenario/scenario_text.h"

namespace velmo {
namespace {

using test_support::run_scenario_file;
using test_support::ScratchDir;

std::string one_column(int n, double amplitude) {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += (i > 10 && i < 40 ? std::to_string(amplitude * (i % 7 - 3)) : "0") + "\n";
  return text;
}

std::string record(const std::string& file, const std::string& title) {
  return "{ file = \"" + file + "\", format = \"columns\", units = \"gal\", dt = 0.01, title = \"" +
         title + "\" }";
}

TEST(RunReportLabels, SyntheticsAreNamedBySiteAndComponentAndPlacesAsGiven) {
  ScratchDir dir;
  dir.write("a.txt", one_column(600, 10.0));
  dir.write("b.txt", one_column(600, 7.0));
  dir.write("s.toml", "title = \"labels\"\n" + test_support::medium_and_area() +
                          "\n[[site]]\nname = \"PAIR\"\nlongitude = 135.0312345\n"
                          "latitude = 35.0187654\namplification = 1.0\n"
                          "records = { h1 = " + record("a.txt", "OBSERVED A NS") +
                          ", h2 = " + record("b.txt", "OBSERVED A EW") +
                          ", azimuths = [0, 90] }\n"
                          "\n[[site]]\nname = \"ONE\"\nlongitude = 135.1\nlatitude = 35.05\n"
                          "amplification = 1.0\nrecord = " + record("a.txt", "OBSERVED B") +
                          "\n\n[output]\nformats = [\"velmo\"]\n");
  // A folder name a shell or a format string would take for its own.
  const std::string out = dir.path("run {} $(x)").string();
  const auto r = run_scenario_file(dir.path("s.toml").string(), out);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = dir.read("run {} $(x)/report/index.html");

  // The heading says the records are synthetics; the places are the scenario's.
  EXPECT_NE(page.find("<h1>Synthetic records: labels</h1>"), std::string::npos);
  EXPECT_NE(page.find("<td>135.0312345</td><td>35.0187654</td>"), std::string::npos);
  EXPECT_NE(page.find("Longitude 135.0312345°, latitude 35.0187654°."), std::string::npos);
  EXPECT_NE(page.find("<td>135.1</td><td>35.05</td>"), std::string::npos);
  // Peak values: the synthetic's site and component, then the observed record's title.
  EXPECT_NE(page.find("<th class=\"t\">synthetic</th><th class=\"t\">observed record's title</th>"),
            std::string::npos);
  for (const char* row : {">PAIR h1</td><td class=\"t\">OBSERVED A NS</td>",
                          ">PAIR h2</td><td class=\"t\">OBSERVED A EW</td>",
                          ">ONE</td><td class=\"t\">OBSERVED B</td>",
                          "Record 1: PAIR h1</h3>", "Record 3: ONE</h3>",
                          "Title (its observed record's): OBSERVED A EW."})
    EXPECT_NE(page.find(row), std::string::npos) << row;
  // The spectra of all records: one legend entry per synthetic, by site and component.
  const std::string all = dir.read("run {} $(x)/report/figures/all_psa.svg");
  for (const char* label : {">1  PAIR h1<", ">2  PAIR h2<", ">3  ONE<"})
    EXPECT_NE(all.find(label), std::string::npos) << label;
  EXPECT_EQ(all.find("OBSERVED"), std::string::npos);
}

}  // namespace
}  // namespace velmo
