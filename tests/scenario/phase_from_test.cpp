// Sites without a record of their own: phase_from by name and nearest, the refusals
// (chains, beyond max_km, unknown names), the amplification of a profile or a Vs30, and
// the donor's record imported once.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "scenario/phase_donors.h"
#include "scenario/run_scenario.h"
#include "scenario/scenario.h"
#include "scenario/scenario_inputs.h"
#include "sites/profile_amplification.h"
#include "formats/amplification_table.h"
#include "tests/scenario/legacy_set.h"
#include "tests/scenario/scenario_text.h"
#include "tool/run_json.h"

namespace velmo {
namespace {

using test_support::ScratchDir;
namespace fs = std::filesystem;

// The literal already holds the leading zero, so n must be a single digit: 1 gives
// EX.S01..HNX.mseed, while 10 would give EX.S010.
std::string mseed(int n) {
  return (fs::path(VELMO_SOURCE_DIR) / ("examples/observed/EX.S0" + std::to_string(n) + "..HNX.mseed"))
      .string();
}

// Both source and amplification are pasted in as raw TOML. source is one or more whole lines, and
// amplification is a bare value, so a table's file name has to bring its own quotes, as in
// "\"p-table.csv\"".
std::string site(const std::string& name, double lon, double lat, const std::string& source,
                 const std::string& amplification = "1.0") {
  std::ostringstream s;
  // Seventeen significant digits let a double survive the trip through text, so the distances
  // checked below come from exactly the coordinates passed in. The default of six would already
  // cut a value such as 135.0301.
  s.precision(17);
  s << "\n[[site]]\nname = \"" << name << "\"\nlongitude = " << lon << "\nlatitude = " << lat
    << "\n" << source << "\namplification = " << amplification << "\n";
  return s.str();
}

// The path stands in single quotes, a TOML literal string, so backslashes in a Windows path are
// not read as escapes.
std::string recorded(int n) { return "record = { file = '" + mseed(n) + "', units = \"cm/s2\" }"; }

// The sites come before [output] and the title before everything else, because a TOML key belongs
// to the last table header above it.
std::string scenario(const std::string& sites) {
  return "title = \"phase\"\n" + test_support::medium_and_area() + sites +
         "\n[output]\nformats = [\"velmo\"]\nreport = false\n";
}

// What check() leaves behind. Donors in s are resolved only if reading gave no problems, so a test
// must look at problems before it relies on a donor.
struct Checked {
  Scenario s;
  std::vector<ScenarioProblem> problems;
};

// Reads the scenario and picks donors, without importing a record or running anything. Each call
// overwrites s.toml in dir, and files the test wrote there earlier stay available to the scenario.
Checked check(ScratchDir& dir, const std::string& text) {
  dir.write("s.toml", text);
  Checked c;
  c.s = read_scenario(dir.path("s.toml").string(), c.problems);
  // Donors are looked for only after a clean read, so a problem in one site hides another site's
  // distance refusal until the first is mended.
  if (c.problems.empty()) resolve_phase_donors(c.s, c.problems);
  return c;
}

std::string problems_text(const std::vector<ScenarioProblem>& problems) {
  std::string t;
  for (const ScenarioProblem& p : problems) t += p.text() + "\n";
  return t;
}

// The lines of a records.dat record but its third (IHEAD(1), the record's number).
std::vector<std::string> record_lines(const std::string& records, int record, int records_in_file) {
  std::vector<std::string> lines;
  std::istringstream in(records);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Assumes that all records of the file have the same number of lines. With 20 lines and 2
  // records n is 10, and record 2 takes the lines at indexes 10 to 19.
  const std::size_t n = lines.size() / static_cast<std::size_t>(records_in_file);
  std::vector<std::string> out(lines.begin() + static_cast<long>(n) * (record - 1),
                               lines.begin() + static_cast<long>(n) * record);
  out.erase(out.begin() + 2);
  return out;
}

TEST(PhaseFrom, ADonorsRecordGivesTheSameRecordAsTheDonorsOwnSite) {
  ScratchDir dir;
  const std::string text = scenario(site("S1", 135.03, 35.02, recorded(1)) +
                                    site("S2", 135.03, 35.02, "phase_from = \"S1\""));
  dir.write("s.toml", text);
  RunOptions o;
  o.scenario = dir.path("s.toml").string();
  o.out = dir.path("out").string();
  std::ostringstream out, err;
  ASSERT_EQ(run_scenario(o, out, err, false), 0) << err.str();
  const std::string records = dir.read("out/records.dat");
  // Both sites share coordinates and amplification, so once the number line is dropped nothing may
  // differ between a borrowed record and the donor's own.
  EXPECT_EQ(record_lines(records, 1, 2), record_lines(records, 2, 2));
  const RunJson j = read_run_json_file(dir.path("out/run.json").string());
  ASSERT_EQ(j.sites.size(), 2u);
  EXPECT_FALSE(j.sites[0].phase_from);
  EXPECT_EQ(j.sites[1].phase_from, "S1");
  // Exact equality holds here because the two sites have identical coordinates.
  EXPECT_EQ(j.sites[1].phase_from_km, 0.0);
}

// near_b lies 0.02 degrees from B and 0.08 from A, so B wins. only_a stands at the same place, but
// its among list leaves A as the one candidate, and without max_km its 7.3 km is accepted.
TEST(PhaseFrom, NearestPicksByDistanceAmongTheSitesWithRecords) {
  ScratchDir dir;
  const Checked c = check(
      dir, scenario(site("A", 135.00, 35.00, recorded(1)) + site("B", 135.10, 35.00, recorded(2)) +
                    site("near_b", 135.08, 35.00, "phase_from = { nearest = true, max_km = 5 }") +
                    site("only_a", 135.08, 35.00,
                         "phase_from = { nearest = true, among = [\"A\"] }")));
  ASSERT_TRUE(c.problems.empty()) << problems_text(c.problems);
  const PhaseFrom& near_b = *c.s.sites[2].phase_from;
  EXPECT_EQ(near_b.donor, "B");
  // Along a parallel a degree of longitude shrinks by the cosine of the latitude: 0.02 * 111.195 *
  // cos(35°) is about 1.82 km, within the 5 km limit.
  EXPECT_NEAR(near_b.distance_km, 0.02 * 111.195 * std::cos(35.0 * 3.141592653589793 / 180), 1e-9);
  // Resolving also fills in the site's component with the donor's record file, so later steps find
  // a record there as for any other site.
  EXPECT_EQ(c.s.sites[2].components.front().record.file, mseed(2));
  EXPECT_EQ(c.s.sites[3].phase_from->donor, "A");
  EXPECT_EQ(c.s.sites[3].components.front().record.file, mseed(1));
}

TEST(PhaseFrom, RefusedBeyondMaxKmForChainsAndUnknownNames) {
  const struct {
    std::string sites;
    std::string words;
  } cases[] = {
      {site("A", 135.0, 35.0, recorded(1)) +
           site("far", 135.2, 35.0, "phase_from = { nearest = true, max_km = 10 }"),
       "site[2].phase_from: the nearest site with a record, \"A\", is 18.22 km away, beyond max_km = 10"},
      {site("A", 135.0, 35.0, recorded(1)) + site("X", 135.01, 35.0, "phase_from = \"Y\"") +
           site("Y", 135.02, 35.0, "phase_from = \"X\""),
       "site[2].phase_from: site \"Y\" has no record of its own"},
      {site("A", 135.0, 35.0, recorded(1)) + site("X", 135.01, 35.0, "phase_from = \"X\""),
       "itself"},
      {site("A", 135.0, 35.0, recorded(1)) + site("X", 135.01, 35.0, "phase_from = \"a\""),
       "no site \"a\"; did you mean \"A\"?"},
      {site("A", 135.0, 35.0, recorded(1)) +
           site("X", 135.01, 35.0, "phase_from = { nearest = true, among = [\"Q\"] }"),
       "site[2].phase_from.among: no site \"Q\""},
      {site("A", 135.0, 35.0, recorded(1) + "\nphase_from = \"A\""), "not both"},
      {site("X", 135.01, 35.0, "phase_from = { nearest = true }"), "no site with a record"},
  };
  // The words may turn up in any of the problems, so a case still passes if its scenario raises
  // others too. In the X and Y case each names the other, and the refusal comes from Y lacking a
  // record, not from a search for cycles.
  for (const auto& c : cases) {
    ScratchDir dir;
    const Checked r = check(dir, scenario(c.sites));
    const std::string text = problems_text(r.problems);
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
  }
}

TEST(PhaseFrom, ProfileAndVs30AmplificationsAreThoseOfTheirTables) {
  ScratchDir dir;
  dir.write("p.csv", "thickness_m,vs_m_s,density_g_cm3,damping\n20,200,1.8,0.05\n,800,2.2,0\n");
  ProfileAmplification profile;
  profile.profile = dir.path("p.csv").string();
  ProfileAmplification vs30;
  vs30.vs30 = 400.0;
  // The tables are computed directly from the same profile and Vs30, then given to B and D as
  // files. A must match B, and C must match D.
  dir.write("p-table.csv", amplification_table_text(profile_amplification(profile)));
  dir.write("v-table.csv", amplification_table_text(profile_amplification(vs30)));
  const Checked c = check(
      dir, scenario(site("A", 135.0, 35.0, recorded(1), "{ profile = \"p.csv\" }") +
                    site("B", 135.0, 35.0, recorded(1), "\"p-table.csv\"") +
                    site("C", 135.01, 35.0, "phase_from = \"A\"", "{ vs30 = 400 }") +
                    site("D", 135.01, 35.0, "phase_from = \"A\"", "\"v-table.csv\"")));
  ASSERT_TRUE(c.problems.empty()) << problems_text(c.problems);
  std::vector<ScenarioProblem> problems;
  const ScenarioInputs in = read_inputs(c.s, problems);
  ASSERT_TRUE(problems.empty()) << problems_text(problems);
  // The same values as the tables (the titles differ: the first line after the header).
  auto values = [](const std::string& text) { return text.substr(text.find('\n', text.find('\n') + 1)); };
  // Comparing inside EXPECT_TRUE keeps a failure from printing two whole tables.
  EXPECT_TRUE(values(in.records[0].amplification_text) == values(in.records[1].amplification_text));
  EXPECT_TRUE(values(in.records[2].amplification_text) == values(in.records[3].amplification_text));
  // Guards against the equalities above holding merely because every site got the same
  // amplification.
  EXPECT_FALSE(values(in.records[0].amplification_text) == values(in.records[2].amplification_text));
  // Every site's record is the one file's, imported once.
  EXPECT_EQ(in.caches->imports.imports(), 1);
  // The same record but IHEAD(1), the record's number (its third line).
  auto but_third_line = [](const std::string& t) {
    // a is the newline ending the second line and b the one ending the third, so cutting from a up
    // to b removes the third line and leaves one newline between its neighbours.
    const std::size_t a = t.find('\n', t.find('\n') + 1), b = t.find('\n', a + 1);
    return t.substr(0, a) + t.substr(b);
  };
  EXPECT_TRUE(but_third_line(in.records[2].record_text) == but_third_line(in.records[0].record_text));
  // The full texts still differ, which shows that a shared import is numbered anew for each site.
  EXPECT_FALSE(in.records[2].record_text == in.records[0].record_text);

  // Only the first pair spells out its type; the list's element type is deduced from it, and the
  // other braces convert to it.
  for (const auto& [amplification, words] :
       {std::pair<std::string, std::string>{"{ vs30 = 90 }", "from 150 to 1500 m/s"},
        {"{ profile = \"p.csv\", vs30 = 300 }", "not both"},
        {"{ vs30 = 300, method = \"qw\" }", "unknown method"}}) {
    ScratchDir d;
    const Checked r = check(d, scenario(site("A", 135.0, 35.0, recorded(1), amplification)));
    EXPECT_NE(problems_text(r.problems).find(words), std::string::npos)
        << problems_text(r.problems);
  }
  dir.write("bad.csv", "10,200,1.8,1.5\n,800,2.2,0\n");
  const Checked bad = check(dir, scenario(site("A", 135.0, 35.0, recorded(1), "{ profile = \"bad.csv\" }")));
  // The check accepts the scenario because the profile's values come under scrutiny only in
  // read_inputs, which reports them with the profile's own file and line.
  ASSERT_TRUE(bad.problems.empty());
  std::vector<ScenarioProblem> bad_problems;
  read_inputs(bad.s, bad_problems);
  ASSERT_EQ(bad_problems.size(), 1u);
  EXPECT_NE(bad_problems[0].text().find("bad.csv:1: damping"), std::string::npos)
      << bad_problems[0].text();
}

TEST(PhaseFrom, StationTableRowsWithPhaseFromAndVs30) {
  ScratchDir dir;
  dir.write("t.csv",
            "name,longitude,latitude,record,record_units,amplification,phase_from,"
            "phase_from_max_km,amplification_vs30\n"
            "A,135.0,35.0," + mseed(1) + ",cm/s2,1,,,\n"
            "G1,135.01,35.0,,,,nearest,5,400\n"
            "G2,135.02,35.0,,,0.5,A,,\n"
            "G3,135.03,35.0,,,,,,400\n"
            "G4,135.3,35.0,,,,nearest,5,400\n");
  // The sites key goes first to stay at the top level of the TOML, ahead of any table the
  // following text opens.
  const Checked c = check(dir, "sites = \"t.csv\"\n" + test_support::medium_and_area());
  const std::string text = problems_text(c.problems);
  EXPECT_NE(text.find("t.csv:5: record: missing"), std::string::npos) << text;
  // The faulty row is kept as a site, so indexes still follow the table's rows. Donors are
  // unresolved at this point, and the checks below read only what the columns asked for.
  ASSERT_EQ(c.s.sites.size(), 5u);
  EXPECT_EQ(c.s.sites[1].phase_from->max_km, 5.0);
  EXPECT_EQ(c.s.sites[1].components.front().amplification.kind, AmplificationSource::Vs30);
  EXPECT_EQ(c.s.sites[2].phase_from->site, "A");
  // The beyond-max_km row is refused once the rest passes.
  dir.write("t.csv",
            "name,longitude,latitude,record,record_units,amplification,phase_from,"
            "phase_from_max_km,amplification_vs30\n"
            "A,135.0,35.0," + mseed(1) + ",cm/s2,1,,,\n"
            "G1,135.01,35.0,,,,nearest,5,400\n"
            "G4,135.3,35.0,,,,nearest,5,400\n");
  const Checked far = check(dir, "sites = \"t.csv\"\n" + test_support::medium_and_area());
  // With G3 gone the donors are resolved, and G4, 0.3 degrees or about 27 km from A, is the one
  // row beyond its 5 km.
  ASSERT_EQ(far.problems.size(), 1u) << problems_text(far.problems);
  // rfind from position 0 returning 0 means that the text starts with these words.
  EXPECT_EQ(far.problems[0].text().rfind(dir.path("t.csv").string() + ":4: phase_from: the nearest", 0), 0u)
      << far.problems[0].text();
  // One site's refusal does not stop the others: G1, about 0.9 km from A, still gets its donor.
  EXPECT_EQ(far.s.sites[1].phase_from->donor, "A");
}

}  // namespace
}  // namespace velmo
