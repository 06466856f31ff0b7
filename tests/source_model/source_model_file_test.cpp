// What velmo source-model writes: a scenario that velmo run's check reads with no
// problem, whose [source_model] table rebuilds it, and source-model.csv; and the
// command from the command line to a run.
#include "source_model/source_model_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "scenario/fixed_columns.h"
#include "scenario/scenario.h"
#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::ScratchDir;

const std::string kStations =
    "name,longitude,latitude,record,record_index,amplification\n"
    "S1,135.05,35.02,obs/fort.2,1,1.0\n"
    "S2,135.20,35.10,obs/fort.2,2,2.0\n";

// The arguments must not ask for help: the parser then returns an empty optional, which is
// dereferenced here unchecked. Refused input leaves as a UsageError.
SourceModel model_of(const std::vector<std::string>& args) {
  std::string help;
  return build_source_model(*parse_source_model_options(args, help));
}

std::vector<std::string> fault_args(const std::string& mw, const std::string& out,
                                    std::vector<std::string> more = {}) {
  std::vector<std::string> a = {
      "--origin", "135.0,35.0", "--strike", "40", "--dip", "70", "--seismogenic-depth",
      "2,18",     "--mw",       mw,         "-o",       out};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

// The scenario read back through velmo run's reader: no problem, the areas as built,
// the moment (dyne·cm) that of the model; read again by --from, the same text.
TEST(SourceModelFile, ScenarioPassesTheRunsCheckAndRebuildsFromItsInputs) {
  ScratchDir dir;
  dir.write("stations.csv", kStations);
  for (const char* mw : {"5.5", "6.5", "7.5", "8.0"}) {
    for (const char* n : {"1", "3"}) {
      SCOPED_TRACE(testing::Message() << "Mw " << mw << ", " << n << " asperities");
      const std::string out = dir.path("m.toml").string();
      // The length of S(M0) at the layer's width, left out; Mw 5.5 on a shorter fault
      // (its width then S(M0)/L).
      std::vector<std::string> args = fault_args(mw, out, {"--asperities", n});
      if (std::string(mw) == "5.5") args.insert(args.end(), {"--length", "8"});
      const SourceModel m = model_of(args);
      const SitesPart sites = sites_part(dir.path("stations.csv").string(), "--sites", out);
      EXPECT_EQ(sites.station_table, "stations.csv");
      EXPECT_TRUE(sites.table_text.empty());
      const std::string text = scenario_text(m, sites);
      dir.write("m.toml", text);
      std::vector<ScenarioProblem> problems;
      const Scenario s = read_scenario(out, problems);
      for (const ScenarioProblem& p : problems) ADD_FAILURE() << p.text();
      ASSERT_EQ(s.areas.size(), m.areas.size());
      double moment = 0.0;
      for (std::size_t i = 0; i < s.areas.size(); ++i) {
        moment += s.areas[i].moment;
        EXPECT_EQ(s.areas[i].moment, m.areas[i].moment * 1e7);
        EXPECT_EQ(s.areas[i].start_time, m.areas[i].start_time);
        EXPECT_EQ(s.areas[i].length * 1000.0, static_cast<double>(m.areas[i].rectangle.length));
      }
      EXPECT_NEAR(moment / 1e7, m.values.moment, 1e-12 * m.values.moment);
      EXPECT_EQ(s.sites.size(), 2u);
      const std::size_t comment = text.find("# asperity 1");
      EXPECT_NE(comment, std::string::npos);
      EXPECT_EQ(text.find("[[area]]"), text.find('\n', comment) + 1);
      EXPECT_NE(text.find("# background 1"), std::string::npos);
      // The written inputs build the same model.
      const SourceModel again = model_of({"--from", out, "-o", out});
      EXPECT_EQ(scenario_text(again, sites), text);
    }
  }
}

TEST(SourceModelFile, DerivedValuesCarryUnitAndRelation) {
  const SourceModel m = model_of(fault_args("6.5", "m.toml", {"--length", "24"}));
  const std::vector<DerivedValue> values = derived_values(m);
  const std::string csv = derived_csv(values);
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "quantity,symbol,value,unit,relation");
  bool sa = false;
  for (const DerivedValue& d : values) {
    EXPECT_FALSE(d.unit.empty()) << d.quantity;
    EXPECT_FALSE(d.relation.empty()) << d.quantity;
    if (d.symbol == "Sa") {
      sa = true;
      EXPECT_EQ(d.value, m.values.asperity_area);
      EXPECT_NE(csv.find("asperity area,Sa," + shortest_real(d.value) + ",km²,πr²\n"),
                std::string::npos);
    }
  }
  EXPECT_TRUE(sa);
  const std::string table = derived_table(m, values);
  EXPECT_NE(table.find("asperity stress drop"), std::string::npos);
  EXPECT_NE(table.find("background 1"), std::string::npos);
}

// The built program.
struct Command {
  int status;
  std::string out, err;
};

// Runs the program through the shell in dir.work(), so relative paths in `args` resolve there.
// `args` is pasted in as it stands: a caller has to quote paths that may hold spaces.
Command velmo(const ScratchDir& dir, const std::string& args) {
  const std::string out = (dir.root() / "out").string(), err = (dir.root() / "err").string();
  const std::string line = "cd '" + dir.work().string() + "' && '" + VELMO_BINARY + "' " + args +
                           " >'" + out + "' 2>'" + err + "'";
  const int status = std::system(line.c_str());
  // −1 means that the shell itself did not exit normally. A program killed by a signal under the
  // shell usually shows as 128 plus the signal number.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

// An Mw 6.5 source model with the example's sites (its scenario's station table,
// formats and report copied), run by velmo run; an existing scenario is kept unless
// --force.
TEST(SourceModelFile, CommandWritesAScenarioThatRuns) {
  const fs::path example = fs::path(VELMO_SOURCE_DIR) / "examples" / "scenario.toml";
  ScratchDir dir;
  const std::string args =
      "source-model --origin 135.0,35.0 --strike 40 --dip 80 --length 32 --width 12 "
      "--top-depth 3 --mw 6.5 --element-size 4 --rake 90 --sites '" +
      example.string() + "' -o m.toml";
  Command c = velmo(dir, args);
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find("asperity stress drop"), std::string::npos);
  EXPECT_TRUE(dir.exists("m.source-model.csv"));
  EXPECT_TRUE(dir.exists("m-sites.csv"));
  const std::string text = dir.read("m.toml");
  EXPECT_NE(text.find("\nrake = 90 "), std::string::npos);
  EXPECT_NE(text.find("sites = \"m-sites.csv\""), std::string::npos);
  EXPECT_NE(text.find("formats = [\"velmo\", \"sac\", \"mseed\", \"at2\", \"csv\"]"),
            std::string::npos);

  c = velmo(dir, args);
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("exists; give --force"), std::string::npos) << c.err;
  EXPECT_EQ(dir.read("m.toml"), text);
  c = velmo(dir, args + " --mw 6.4 --force");
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(dir.read("m.toml"), text);

  // The models of [output] gmpe are written with the formats and the report, and read
  // back by the run.
  {
    SitesPart part = sites_part(dir.path("m-sites.csv").string(), "--sites",
                                dir.path("w.toml").string());
    part.copy_output = true;
    part.report = false;
    part.gmpe = {"bssa14", "zhao2006"};
    dir.write("w.toml", scenario_text(model_of({"--from", dir.path("m.toml").string(), "-o",
                                                dir.path("w.toml").string()}),
                                      part));
    std::vector<ScenarioProblem> problems;
    const Scenario w = read_scenario(dir.path("w.toml").string(), problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(w.output.gmpe, part.gmpe);
    EXPECT_FALSE(w.output.report);
  }

  c = velmo(dir, "run m.toml --out run");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_TRUE(dir.exists("run/records.dat"));
  const std::string run_json = dir.read("run/run.json");
  EXPECT_NE(run_json.find("\"status\": \"finished\""), std::string::npos);
  EXPECT_NE(run_json.find("\"rake\": 90.0,"), std::string::npos);
  EXPECT_NE(run_json.find("\"ztor_km\": 3.0,"), std::string::npos) << "the top depth given";

  c = velmo(dir,
            "source-model --origin 135,35 --strike 40 --dip 80 --length 16 --width 10 "
            "--top-depth 3 --mw 9 --sites m-sites.csv -o n.toml");
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.err,
            "velmo source-model: --mw: Mw 9.00 is outside 5 to 8.5; see 'velmo source-model "
            "--help'\n");
  EXPECT_FALSE(dir.exists("n.toml"));
  // A station table whose record cannot be read: refused by the run's check, nothing
  // written (source-model.csv, --force or not, as it was).
  const std::string csv = dir.read("m.source-model.csv");
  dir.write("bad.csv", "name,longitude,latitude,record,amplification\nS1,135,35,no.mseed,1.0\n");
  c = velmo(dir,
            "source-model --origin 135,35 --strike 40 --dip 80 --length 16 --width 10 "
            "--top-depth 3 --mw 6.2 --sites bad.csv -o n.toml --force");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("bad.csv:2: record: cannot be imported: no.mseed"), std::string::npos)
      << c.err;
  EXPECT_FALSE(dir.exists("n.toml"));
  EXPECT_EQ(dir.read("m.source-model.csv"), csv);
  EXPECT_FALSE(dir.exists("n.source-model.csv"));
  // The [[site]] tables of a scenario (two components a site), copied with their file
  // names moved into another folder: the scenario passes the run's check (the records
  // read), with no station table.
  fs::create_directories(dir.work() / "two");
  const fs::path two = fs::path(VELMO_SOURCE_DIR) / "examples" / "scenario-2c.toml";
  c = velmo(dir, "source-model --origin 135,35 --strike 40 --dip 80 --width 12 --top-depth 3 "
                 "--mw 6.5 --sites '" + two.string() + "' -o two/t.toml");
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string t = dir.read("two/t.toml");
  std::size_t tables = 0;
  for (std::size_t at = t.find("\n[[site]]"); at != std::string::npos; at = t.find("\n[[site]]", at + 1))
    ++tables;
  EXPECT_EQ(tables, 8u);
  EXPECT_EQ(t.find("\nsites = "), std::string::npos);
  EXPECT_NE(t.find("records.h2 = { file = \""), std::string::npos);
  EXPECT_FALSE(dir.exists("two/t-sites.csv"));

  // A fault far from its magnitude's area: a warning within 0.5–2 S(M0), a refusal
  // outside unless --keep-size; a missing folder refused.
  const std::string small =
      "source-model --origin 135,35 --strike 40 --dip 80 --width 10 --top-depth 3 --mw 6.5 "
      "--sites m-sites.csv --length ";
  c = velmo(dir, small + "16 -o n.toml");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("0.42 times S(M0) = 381.626 km² of Mw 6.50 (at the width 10.0 km, "
                       "S(M0) gives a length of 38.163 km)"),
            std::string::npos)
      << c.err;
  EXPECT_FALSE(dir.exists("n.toml"));
  c = velmo(dir, small + "16 --keep-size -o n.toml");
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.err.find("warning: the fault's area 160.0 km² is 0.42 times"), std::string::npos);
  c = velmo(dir, small + "25 -o p.toml");
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.err.find("warning: the fault's area 250.0 km² is 0.66 times"), std::string::npos);
  c = velmo(dir, small + "38 -o no/such/q.toml");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("the folder no/such does not exist"), std::string::npos) << c.err;
  c = velmo(dir, "source-model --strike 40 --dip 80 --length 16 -o n.toml");
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.err, "velmo source-model: --origin: missing; see 'velmo source-model --help'\n");
}

}  // namespace
}  // namespace velmo
