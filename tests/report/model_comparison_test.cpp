// The report beside the ground-motion models, from the run.json next to the records:
// its values are the models' own, --region reaches BSSA14, and the heading names the
// records file by its own name.
#include "report/model_comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "report/report_main.h"
#include "tests/report/report_fixture.h"
#include "tool/csv_rows.h"

namespace velmo {
namespace {

using testing_fixture::TempDir;
namespace fs = std::filesystem;

// At 0.01 s a 1 s sine has 100 samples a cycle and a 0.2 s sine 20, so both are sampled exactly at
// their crests (samples 25 and 5) and the peak of the record is the amplitude itself.
constexpr double DT = 0.01;

struct Outcome {
  int status;
  std::string out, err;
};

Outcome run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = run_velmo_report(args, out, err);
  return {status, out.str(), err.str()};
}

// Each test gets its own directory with a two-record file. SetUp writes no run.json: a test that
// needs the source and sites calls write_run_json first, and the others run without one.
class ModelComparisonReport : public ::testing::Test {
 protected:
  TempDir dir;
  std::string outfile = dir / "records.dat";
  void SetUp() override {
    testing_fixture::write_output_file(
        outfile, {{"SITE A", testing_fixture::sine_wave(100.0, 1.0, DT, 8192)},
                  {"SITE B", testing_fixture::sine_wave(40.0, 0.2, DT, 8192)}});
  }
  // Describes one source and two sites, in the order of the two records. The numbers here are
  // repeated by hand in the gmpe::Case of the first test, so a change to one has to be made in
  // both.
  void write_run_json() const {
    RunJson j;
    j.title = "Two sites & a fault";
    RunSource s;
    s.mw = 6.5;
    s.hypocentre_depth_km = 10.0;
    s.rake = 90.0;
    RunArea a;
    a.mw = 6.5;
    a.corners = {{0, 0}, {10, 0}, {10, 3}, {0, 3}};
    a.top_edge[0] = {0, 3};
    a.top_edge[1] = {10, 3};
    s.areas = {a};
    j.source = s;
    RunSite one;
    one.name = "A, north";
    // emplace returns a reference to the value it stores, so both distances become 12.
    one.distance_km = one.rrup_km.emplace(12.0);
    one.rjb_km = 8.0;
    one.vs30 = 400.0;
    one.east_km = 5.0;
    one.north_km = -8.0;
    // B is a copy of A that lacks only vs30. That one gap is enough to keep it out of the
    // comparison, although its distances are there.
    RunSite two = one;
    two.name = "B";
    two.vs30.reset();
    j.sites = {one, two};
    testing_fixture::write_file(dir / "run.json", run_json_text(j));
  }
};

// The cells of each line, split by the tools' own CSV reader.
std::vector<std::vector<std::string>> csv_lines(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  // The text is cut at line ends before it is split into fields, so a quoted field with a line
  // break would come apart here; a quoted comma, as in "A, north", stays whole.
  for (std::string line; std::getline(in, line);) rows.push_back(csv_fields(line, ','));
  return rows;
}

TEST_F(ModelComparisonReport, ValuesAreTheModelsOnRunJsonsSourceAndSites) {
  write_run_json();
  // The region is passed as an option because the case below sets ChinaTurkey by hand: BSSA14's
  // expected medians are those of that region.
  const Outcome r = run({outfile, "--gmpe", "bssa14,sm99", "--region", "china-turkey"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = testing_fixture::read_file(dir / "records.dat.report/index.html");
  EXPECT_NE(page.find("<h1>Synthetic records: Two sites &amp; a fault</h1>"), std::string::npos);
  EXPECT_NE(page.find("Not compared (no vs30 or distances in run.json): B."), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "records.dat.report/figures/map.svg"));
  EXPECT_TRUE(fs::exists(dir / "records.dat.report/figures/gmpe_bssa14_psa0p3.svg"));
  const auto rows = csv_lines(testing_fixture::read_file(dir / "records.dat.report/gmpe.csv"));
  int at_site = 0;
  // Row 0 is the header. Rows of other kinds than "site" are passed over, and at_site counts the
  // rest so that the loop cannot succeed by comparing nothing.
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const auto& row = rows[k];
    if (row[0] != "site") continue;
    ++at_site;
    EXPECT_EQ(row[1], "A, north");
    const gmpe::Model model = *gmpe::model_named(row[2]);
    gmpe::Case c;
    c.mw = 6.5;
    c.rjb = 8.0;
    c.rrup = 12.0;
    c.vs30 = 400.0;
    c.rake = 90.0;
    c.depth = 10.0;
    c.region = gmpe::Bssa14Region::ChinaTurkey;
    const gmpe::Imt imt = row[4] == "pga" ? gmpe::Imt::Pga
                          : row[4] == "pgv" ? gmpe::Imt::Pgv
                                            : gmpe::Imt::Psa;
    // PGA and PGV rows have an empty period field, which std::stod would throw on, so they are
    // given period 0.
    const gmpe::Prediction p =
        gmpe::predict(model, c, {imt, row[5].empty() ? 0.0 : std::stod(row[5])});
    // The median is compared as a ratio, since its size varies with the measure and period; sigma
    // is compared by its difference.
    EXPECT_NEAR(std::stod(row[12]) / p.median(), 1.0, 1e-8) << k;
    EXPECT_NEAR(std::stod(row[13]), p.sigma, 1e-8) << k;
    // Each model is listed with the distance it takes: 8 is the site's rjb_km, for BSSA14, and 12
    // its rrup_km, for the other model.
    EXPECT_EQ(row[7], model == gmpe::Model::Bssa14 ? "8" : "12");
    if (imt == gmpe::Imt::Pga) {  // the sine's amplitude, in g
      EXPECT_NEAR(std::stod(row[15]) * gmpe::kStandardGravity, 100.0, 1e-3);
    }
  }
  EXPECT_EQ(at_site, 6 + 2);  // BSSA14: PGA, PGV, 4 PSA; Si & Midorikawa: PGA, PGV
}

TEST_F(ModelComparisonReport, HeadingWithoutRunJsonIsTheFilesOwnName) {
  const Outcome r = run({outfile});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = testing_fixture::read_file(dir / "records.dat.report/index.html");
  EXPECT_NE(page.find("<h1>Records: records.dat</h1>"), std::string::npos);
  EXPECT_EQ(page.find(dir.path().string() + "/records.dat</h1>"), std::string::npos);
  // The map needs the places from run.json, so without one there is no map figure.
  EXPECT_FALSE(fs::exists(dir / "records.dat.report/figures/map.svg"));
}

// No run.json is written in this test, which is what makes the third case fail: its model name is
// valid, but there is no source to compare with.
TEST_F(ModelComparisonReport, RefusedOptionsAndAComparisonWithoutTheRunsMetrics) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--gmpe", "bssa"}, "--gmpe: 'bssa' is not a model (bssa14, zhao2006, sm99)"},
      {{"--region", "mars"}, "--region: 'mars' is not a region"},
      {{"--gmpe", "bssa14"}, "--gmpe: the comparison needs the source's metrics"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {outfile};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "records.dat.report"));
  }
}

// A source the models cannot take is refused against run.json and its field, not against
// a line of records.dat; a run.json's null Mw is a number expected there.
TEST_F(ModelComparisonReport, ABadSourceInRunJsonIsNamedThere) {
  write_run_json();
  const std::string json = dir / "run.json";
  std::string text = testing_fixture::read_file(dir / "run.json");
  // The pattern must match the text of run_json_text to the space; if it were not found, replace
  // would throw std::out_of_range.
  const std::string mw = "\"mw\": 6.5";
  const std::pair<std::string, std::string> cases[] = {
      {"\"mw\": -20", json + ": source.mw: a magnitude above 0 was expected for --gmpe, found -20"},
      {"\"mw\": null", json + ": source.mw: a number was expected, found null"},
  };
  for (const auto& [value, message] : cases) {
    SCOPED_TRACE(value);
    // Each case edits a fresh copy, so the second does not start from the first one's -20.
    std::string edited = text;
    edited.replace(edited.find(mw), mw.size(), value);  // the source's, the first one
    testing_fixture::write_file(dir / "run.json", edited);
    const Outcome r = run({outfile, "--gmpe", "bssa14"});
    EXPECT_EQ(r.status, 1);
    // The whole of stderr is compared, so a second message or a line number after the file name
    // would fail.
    EXPECT_EQ(r.err, "velmo-report: " + message + "\n");
    EXPECT_FALSE(fs::exists(dir / "records.dat.report"));
  }
}

}  // namespace
}  // namespace velmo
