// The run's source and site metrics in run.json, the keys they come from, and the
// report the run makes of them: its heading, map and the comparison with the models.
#include "scenario/run_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "gmpe/models.h"
#include "scenario/run_scenario.h"
#include "scenario/scenario.h"
#include "tests/scenario/legacy_set.h"
#include "tests/scenario/scenario_text.h"
#include "tool/run_json.h"
#include "tool/csv_rows.h"

namespace velmo {
namespace {

using test_support::run_scenario_file;
using test_support::ScratchDir;
namespace fs = std::filesystem;

// The cells of each line, split by the tools' own CSV reader.
std::vector<std::vector<std::string>> csv_lines(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) rows.push_back(csv_fields(line, ','));
  return rows;
}

// The bundled example, copied, without exports; SITE08 without a vs30.
void write_example(const ScratchDir& dir) {
  fs::copy(fs::path(VELMO_SOURCE_DIR) / "examples", dir.path("ex"), fs::copy_options::recursive);
  std::string toml = dir.read("ex/scenario.toml");
  const auto at = toml.find("formats = [");
  toml.replace(at, toml.find('\n', at) - at, "formats = [\"velmo\"]");
  dir.write("ex/scenario.toml", toml);
  // The last site without its vs30 (the column before the table's last, station).
  std::string csv = dir.read("ex/stations.csv");
  while (csv.back() == '\n') csv.pop_back();
  const std::size_t station = csv.rfind(',');
  const std::size_t vs30 = csv.rfind(',', station - 1);
  csv = csv.substr(0, vs30 + 1) + csv.substr(station) + "\n";
  dir.write("ex/stations.csv", csv);
}

TEST(RunMetrics, TheExampleRunsWithItsMetricsAndTheReportComparesWithTheModels) {
  ScratchDir dir;
  write_example(dir);
  const auto r = run_scenario_file(dir.path("ex/scenario.toml").string(), dir.path("out").string());
  ASSERT_EQ(r.status, 0) << r.err;
  const RunJson j = read_run_json_file(dir.path("out/run.json").string());
  ASSERT_TRUE(j.source);
  // Mw from the two areas' moments (4e25 + 3e25 dyne·cm), the hypocentre of area 1.
  EXPECT_NEAR(j.source->mw, (std::log10(7.0e18) - 9.1) / 1.5, 1e-12);
  EXPECT_EQ(j.source->hypocentre_depth_km, 12.0);
  EXPECT_FALSE(j.source->rake);
  ASSERT_EQ(j.source->areas.size(), 2u);
  EXPECT_EQ(j.gmpe, (std::vector<std::string>{"bssa14", "zhao2006", "sm99"}));
  ASSERT_EQ(j.sites.size(), 8u);
  EXPECT_EQ(j.sites[0].rjb_km, 0.0);  // SITE01 lies over the dipping area
  EXPECT_EQ(j.sites[0].rrup_km, j.sites[0].distance_km);
  EXPECT_GT(*j.sites[0].east_km, 0.0);  // 0.01° east and north of the epicentre
  EXPECT_GT(*j.sites[0].north_km, 0.0);
  EXPECT_EQ(j.sites[0].vs30, 620.0);
  EXPECT_FALSE(j.sites[7].vs30);

  // The heading names the scenario, never the temporary directory the run wrote in.
  const std::string page = dir.read("out/report/index.html");
  EXPECT_NE(page.find("<h1>Synthetic records: Bundled example"), std::string::npos);
  EXPECT_NE(page.find("8 sites"), std::string::npos);
  EXPECT_EQ(page.find("<h1>Report of"), std::string::npos);
  const auto h1 = page.find("<h1>");
  EXPECT_EQ(page.substr(h1, page.find("</h1>") - h1).find("velmo-tmp"), std::string::npos);
  EXPECT_TRUE(dir.exists("out/report/figures/map.svg"));
  EXPECT_NE(page.find("Not compared (no vs30 or distances in run.json): SITE08."),
            std::string::npos);

  // gmpe.csv: every value at a site is the model's own on run.json's values.
  const auto rows = csv_lines(dir.read("out/report/gmpe.csv"));
  const std::vector<std::string> header = {
      "use",   "site",     "model", "component", "imt",    "period_s", "distance", "distance_km",
      "vs30",  "mw",       "depth_km", "rake",   "median", "sigma",    "unit",     "synthetic",
      "ln_residual"};
  ASSERT_EQ(rows.at(0), header);
  std::map<std::string, const RunSite*> sites;
  for (const RunSite& s : j.sites) sites[s.name] = &s;
  int at_sites = 0, curves = 0;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const auto& row = rows[k];
    ASSERT_EQ(row.size(), header.size()) << k;
    if (row[0] == "curve") {
      ++curves;
      continue;
    }
    const auto model = gmpe::model_named(row[2]);
    ASSERT_TRUE(model) << row[2];
    const RunSite& s = *sites.at(row[1]);
    EXPECT_NE(s.name, "SITE08");
    gmpe::Case c;
    c.mw = j.source->mw;
    c.rjb = s.rjb_km;
    c.rrup = s.rrup_km;
    c.vs30 = *s.vs30;
    c.depth = j.source->hypocentre_depth_km;
    const gmpe::Imt imt = row[4] == "pga" ? gmpe::Imt::Pga
                          : row[4] == "pgv" ? gmpe::Imt::Pgv
                                            : gmpe::Imt::Psa;
    const gmpe::Prediction p =
        gmpe::predict(*model, c, {imt, row[5].empty() ? 0.0 : std::stod(row[5])});
    EXPECT_NEAR(std::stod(row[12]) / p.median(), 1.0, 1e-8) << k;
    EXPECT_NEAR(std::stod(row[13]), p.sigma, 1e-8) << k;
    EXPECT_EQ(row[6], gmpe::model_info(*model).uses_rjb ? "Rjb" : "Rrup");
    EXPECT_NEAR(std::stod(row[16]), std::log(std::stod(row[15]) / std::stod(row[12])), 1e-7);
    if (row[0] == "site") ++at_sites;
  }
  // 7 sites: BSSA14 and Zhao et al. 6 and 5 measures each; Si & Midorikawa only at the
  // sites of 400, 600 or 800 m/s: SITE06 alone.
  EXPECT_EQ(at_sites, 7 * (6 + 5) + 1 * 2);
  EXPECT_GT(curves, 0);
  // The synthetic PGA of a one-record site is the report's own, in g.
  for (const auto& row : rows) {
    if (row[0] == "site" && row[1] == "SITE01" && row[2] == "bssa14" && row[4] == "pga") {
      EXPECT_NEAR(std::stod(row[15]) * gmpe::kStandardGravity, *j.sites[0].pga_cm_s2, 1e-5);
    }
  }
}

TEST(RunMetrics, TheModelKeysAreChecked) {
  struct Case {
    std::string toml;
    std::string problem;  // "" when read without one
  };
  const std::string site =
      "[[site]]\nname = \"A\"\nlongitude = 135.1\nlatitude = 35.0\nrecord = \"r.dat\"\n"
      "amplification = 1.0\n";
  const std::vector<Case> cases = {
      {"rake = 90\n" + test_support::medium_and_area() + "rake = -90\n" + site +
           "vs30 = 400\n[output]\ngmpe = [\"bssa14\", \"sm99\"]\n",
       ""},
      {"rake = 200\n" + test_support::medium_and_area() + site, "rake: expected a rake from -180"},
      {test_support::medium_and_area() + "rake = \"normal\"\n" + site, "area[1].rake: expected a number"},
      {test_support::medium_and_area() + site + "vs30 = 0\n", "site[1].vs30: expected a Vs30 above 0"},
      {test_support::medium_and_area() + site + "[output]\ngmpe = [\"bssa\"]\n",
       "output.gmpe: unknown model \"bssa\""},
      {test_support::medium_and_area() + site + "[output]\ngmpe = [\"sm99\", \"sm99\"]\n",
       "output.gmpe: \"sm99\" is given twice"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("s.toml", c.toml);
    std::vector<ScenarioProblem> problems;
    const Scenario s = read_scenario(dir.path("s.toml").string(), problems);
    if (c.problem.empty()) {
      EXPECT_TRUE(problems.empty()) << problems.front().text();
      EXPECT_EQ(s.rake, 90.0);
      EXPECT_EQ(s.areas.at(0).rake, -90.0);
      EXPECT_EQ(s.sites.at(0).vs30, 400.0);
      EXPECT_EQ(s.output.gmpe, (std::vector<std::string>{"bssa14", "sm99"}));
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << c.toml;
    EXPECT_NE(problems[0].text().find(c.problem), std::string::npos) << problems[0].text();
  }
}

TEST(RunMetrics, AreaRakeOverridesTheScenarios) {
  Scenario s;
  s.rake = 90.0;
  AreaValues a;
  a.start_longitude = 135.0;
  a.start_latitude = 35.0;
  a.start_depth = 10.0;
  a.length = 20.0;
  a.width = 10.0;
  a.strike = 90.0;  // east
  a.dip = 90.0;
  a.moment = 1.0e25;
  s.areas = {a, a};
  s.areas[1].start_time = 1.0;
  s.areas[1].rake = 0.0;
  SiteValues site;
  site.longitude = 135.0;
  site.latitude = 35.0;
  s.sites = {site};
  RunJson j;
  j.sites.resize(1);
  add_run_metrics(s, j);
  EXPECT_EQ(j.source->rake, 90.0);  // the first area starts first
  EXPECT_EQ(j.source->areas[0].rake, 90.0);  // the scenario's
  EXPECT_EQ(j.source->areas[1].rake, 0.0);
  // A vertical area east from its start point: its projection is a line on the map,
  // from the epicentre 20 km east.
  const auto& corners = j.source->areas[0].corners;
  EXPECT_NEAR(corners[1].east_km - corners[0].east_km, 20.0, 1e-9);
  EXPECT_NEAR(corners[0].north_km, 0.0, 1e-9);
  EXPECT_NEAR(corners[3].north_km, 0.0, 1e-9);
  EXPECT_NEAR(*j.sites[0].east_km, 0.0, 1e-12);
  EXPECT_NEAR(j.source->mw, (std::log10(2.0e18) - 9.1) / 1.5, 1e-12);
}

}  // namespace
}  // namespace velmo
