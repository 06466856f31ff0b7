// velmo batch summarize's maps: the study's median and 84th percentile of each site,
// drawn and written to maps.geojson, each site once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "batch/commands.h"
#include "report/periods.h"
#include "tests/batch/batch_fixture.h"
#include "tool/number_text.h"

namespace velmo {
namespace {

using test_support::read_file;
using test_support::run_quietly;
using test_support::TempDir;
using test_support::write_file;

// A finished run kept as measures: three sites, PGA scaled by `scale`.
void write_run(const std::filesystem::path& dir, double scale) {
  // The run has no records.dat: its figures come from measures.csv, whose rows must name the same
  // sites A, B and C. The coordinates are what places each site on the maps.
  write_file(dir / "run.json", R"({"status": "finished", "measures": "measures.csv",
    "sites": [
      {"name": "A", "longitude": 135.00, "latitude": 35.00, "distance_km": 5, "components": 1},
      {"name": "B", "longitude": 135.05, "latitude": 35.02, "distance_km": 8, "components": 1},
      {"name": "C", "longitude": 135.10, "latitude": 35.04, "distance_km": 12, "components": 1}],
    "source": {"mw": 6, "hypocentre": {"longitude": 135.0, "latitude": 35.0, "depth_km": 8},
               "ztor_km": 2, "rake": null,
               "areas": [{"mw": 6, "rake": null, "corners_km": [[0,0],[5,0],[5,3],[0,3]],
                          "top_edge_km": [[0,3],[5,3]]}]}})");
  // The header and the rows below both go through kModelPeriods in order, so each psa cell stands
  // under its own period.
  std::string csv = "site,record,kind,pga,pgv,pgd,arias,d5_95";
  for (double t : kModelPeriods) csv += ",psa(" + shortest_text(t) + ")";
  csv += "\n";
  const double pga[] = {300.0, 100.0, 30.0};
  for (int i = 0; i < 3; ++i) {
    // PGA and PSA follow the scale, while the other measures are constants. Site B at scale 1.5
    // starts "B,2,record,150,10,1,0.5,7" and then has 300 for each period.
    csv += std::string(1, static_cast<char>('A' + i)) + "," + std::to_string(i + 1) + ",record," +
           shortest_text(pga[i] * scale) + ",10,1,0.5,7";
    for (std::size_t k = 0; k < kModelPeriods.size(); ++k) csv += "," + shortest_text(2 * pga[i] * scale);
    csv += "\n";
  }
  write_file(dir / "measures.csv", csv);
}

TEST(StudyMaps, MedianAndP84OfEverySiteAreMappedAndInGeojson) {
  TempDir tmp;
  // Deliberately not in order: the middle run, r2, has 1.5, so a median taken without sorting
  // would give 1.5 × instead of 1 ×.
  const double scales[] = {1.0, 1.5, 0.8};
  for (int r = 0; r < 3; ++r) write_run(tmp.path() / "out" / ("r" + std::to_string(r + 1)), scales[r]);
  const auto result = run_quietly([&] { return batch_main({"summarize", tmp / "out"}); });
  ASSERT_EQ(result.status, 0) << result.err;
  const auto summary = tmp.path() / "out" / "summary";
  const nlohmann::json j = nlohmann::json::parse(read_file(summary / "maps.geojson"));
  // Three runs of three sites are nine rows of measures, but one feature for each site.
  ASSERT_EQ(j.at("features").size(), 3u);
  const double pga[] = {300.0, 100.0, 30.0};
  for (int i = 0; i < 3; ++i) {
    const auto& p = j.at("features")[i].at("properties");
    EXPECT_EQ(p.at("name"), std::string(1, static_cast<char>('A' + i)));
    EXPECT_DOUBLE_EQ(p.at("pga_cm_s2_median").get<double>(), pga[i]);  // of 0.8, 1, 1.5 ×
    // The 84th percentile at rank 0.84 × 2 = 1.68 between 1 and 1.5 ×.
    EXPECT_NEAR(p.at("pga_cm_s2_p84").get<double>(), pga[i] * (1.0 + 0.68 * 0.5), 1e-9);
    EXPECT_DOUBLE_EQ(p.at("psa_1s_cm_s2_median").get<double>(), 2 * pga[i]);
  }
  // Both layers' maps, each site's colour at its place on the scale; the page shows them.
  const std::string svg = read_file(summary / "figures" / "map_pga_p84.svg");
  // Groups: colour, site, value. [^>]* cannot pass the end of a tag, so a colour is paired with
  // the site of its own mark; fill has to come before data-site in the tag.
  const std::regex mark("fill=\"(#[0-9a-f]{6})\"[^>]*data-site=\"([ABC])\" data-value=\"([^\"]*)\"");
  std::map<std::string, std::string> fill;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), mark); it != std::sregex_iterator(); ++it)
    fill[(*it)[2]] = (*it)[1];
  ASSERT_EQ(fill.size(), 3u);
  // A and C differ tenfold (402 against 40.2), so they must not share a colour.
  EXPECT_NE(fill["A"], fill["C"]);
  EXPECT_TRUE(std::filesystem::exists(summary / "figures" / "map_psa_3s_median.svg"));
  const std::string page = read_file(summary / "index.html");
  EXPECT_NE(page.find("PGA, 84th percentile"), std::string::npos);
  EXPECT_NE(page.find("Maps of the ground motion"), std::string::npos);
}

}  // namespace
}  // namespace velmo
