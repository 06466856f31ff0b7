// The options of velmo source-model: from the command line and a --from file, and
// bad input refused in one line that names the option.
#include "source_model/source_model_options.h"

#include <gtest/gtest.h>

#include "source_model/source_model.h"
#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

// A complete 24 by 16 km fault with its top at 2 km, but no magnitude: a case adds --mw or
// --moment, or leaves the magnitude to follow from the area.
const std::vector<std::string> kFault = {
    "--origin", "135.0,35.0", "--strike", "40",          "--dip", "80", "--length",
    "24",       "--width",    "16",       "--top-depth", "2",     "-o", "m.toml"};

// The additions go after the base options and so replace them: with({"--dip", "0"}) is parsed with
// dip 0, not 80.
std::vector<std::string> with(std::vector<std::string> more) {
  std::vector<std::string> args = kFault;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The refusal of the arguments (parsing, then building the model), or "".
std::string refusal(const std::vector<std::string>& args) {
  // Some refusals come from the parser and others only when the model is built; both are
  // UsageErrors, so one handler serves. An accepted input gives "", which fails the search for
  // `holds` in the table test.
  try {
    std::string help;
    const auto o = parse_source_model_options(args, help);
    if (o) build_source_model(*o);
  } catch (const UsageError& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    return what;
  }
  return "";
}

// The numbers follow from kFault. Moment 1e15 N·m is about Mw 3.9, below the range. A layer from 2
// to 15 km at dip 80 has room for 13/sin 80° = 13.2 km, less than the width of 16. Position 30
// lies beyond the length of 24, and 17 beyond the width of 16. A 2 by 2 km fault without --mw is
// refused for the magnitude its area gives.
TEST(SourceModelOptions, BadInputIsRefusedNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    // When two options conflict, this also fixes which one is blamed: --mw and --moment together
    // are reported under --mw.
    std::string starts;  // the message's start: the option
    std::string holds;   // and a part of what it says
  } cases[] = {
      {with({"--mw", "4.9"}), "--mw: ", "outside 5 to 8.5"},
      {with({"--mw", "8.6"}), "--mw: ", "outside 5 to 8.5"},
      {with({"--moment", "1e15"}), "--moment: ", "outside 5 to 8.5"},
      {with({"--mw", "6.5", "--moment", "7e18"}), "--mw: ", "not both"},
      {with({"--mw", "6.5", "--seismogenic-depth", "2,15"}),
       "--width: ", "wider than the seismogenic layer allows"},
      {with({"--mw", "6.5", "--asperity-ratio", "2:x"}), "--asperity-ratio: ", "\"2:x\""},
      {with({"--mw", "6.5", "--asperity-ratio", "2:0"}), "--asperity-ratio: ", "positive"},
      {with({"--mw", "6.5", "--asperities", "3", "--asperity-ratio", "2:1"}),
       "--asperity-ratio: ", "2 shares for 3 asperities"},
      {with({"--mw", "6.5", "--asperities", "5"}), "--asperities: ", "from 1 to 4"},
      // Four asperities of Sa/4 = 8.6 km² each, side by side in 10 km, overlap.
      {{"--origin", "135,35", "--strike", "40", "--dip", "80", "--length", "10", "--width", "10",
        "--top-depth", "2", "--mw", "6.1", "--asperities", "4", "-o", "m.toml"},
       "--asperities: ",
       "asperities 1 and 2 overlap"},
      {with({"--mw", "6.5", "--asperities", "2", "--asperity-at", "6,5", "--asperity-at", "8,5"}),
       "--asperity-at: ", "overlap"},
      {with({"--mw", "6.5", "--asperity-at", "30,5"}), "--asperity-at: ", "not on the fault"},
      {with({"--mw", "6.5", "--hypocentre", "5,17"}), "--hypocentre: ", "not on the fault"},
      {with({"--mw", "6.5", "--dip", "0"}), "--dip: ", "above 0"},
      {with({"--mw", "6.5", "--strike", "abc"}), "--strike: ", "expected a number"},
      {with({"--mw", "6.5", "--origin", "135"}), "--origin: ", "LON,LAT"},
      {with({"--length", "2", "--width", "2"}), "--width: ", "gives Mw"},
      {{"--origin", "135,35", "--strike", "40", "--dip", "80", "--length", "24", "--mw", "6.5",
        "--top-depth", "2", "-o", "m.toml"},
       "--width: ",
       "missing"},
      {with({"--bogus"}), "", "--bogus"},
  };
  for (const Case& c : cases) {
    const std::string what = refusal(c.args);
    // Names the case by its last argument, since the cases share one loop.
    SCOPED_TRACE(c.args.back());
    // rfind from position 0 is a test for a prefix. An empty `starts` matches everything, so for
    // --bogus only the next check counts.
    EXPECT_EQ(what.rfind(c.starts, 0), 0u) << what;
    EXPECT_NE(what.find(c.holds), std::string::npos) << what;
  }
}

// A value of the --from file is taken unless the command line gives it; its problems
// name the file, the line and the key.
TEST(SourceModelOptions, FromFileAndCommandLine) {
  test_support::ScratchDir dir;
  dir.write("source.toml",
            "origin = [135.0, 35.0]\nstrike = 40\ndip = 80.0\nlength = 24\nwidth = 16\n"
            "top_depth = 2\nmw = 6.5\nasperity_ratio = \"3:1\"\nasperity_at = [[6, 5], [18, 5]]\n"
            "sites = \"stations.csv\"\n");
  const std::string from = dir.path("source.toml").string();
  std::string help;
  // dip stands in both places, 80 in the file and 60 on the command line, while strike is in the
  // file only; the checks below tell the two sources apart.
  auto o = parse_source_model_options({"--from", from, "--dip", "60", "-o", "m.toml"}, help);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->strike, 40.0);
  EXPECT_EQ(o->dip, 60.0);
  ASSERT_EQ(o->asperity_ratio, (std::vector<double>{3.0, 1.0}));
  ASSERT_EQ(o->asperity_at.size(), 2u);
  EXPECT_EQ(o->asperity_at[1], (Pair{18.0, 5.0}));
  // A relative path in the file is taken from the file's own directory, not from the directory the
  // program runs in.
  EXPECT_EQ(o->sites, dir.path("stations.csv").string());
  // where() gives the words that open an error message: file, line and key for a value from the
  // file, the bare option for one from the command line.
  EXPECT_EQ(o->where("strike"), from + ":2: strike");
  EXPECT_EQ(o->where("dip"), "--dip");
  const SourceModel m = build_source_model(*o);
  // No count was given; it follows from the two shares and the two positions.
  EXPECT_EQ(*m.options.asperities, 2);
  // Shares of 3:1 split the asperity area into 3/4 and 1/4.
  EXPECT_NEAR(m.asperity_areas[0], 3.0 * m.asperity_areas[1], 1e-9);

  dir.write("bad.toml", "strike = 40\nshear_velocty = 3.4\n");
  try {
    // The misspelt key is refused by the parser itself, before the missing origin and dip matter.
    parse_source_model_options({"--from", dir.path("bad.toml").string(), "-o", "m.toml"}, help);
    ADD_FAILURE() << "not refused";
  } catch (const UsageError& e) {
    EXPECT_EQ(std::string(e.what()),
              dir.path("bad.toml").string() +
                  ":2: shear_velocty: unknown key; did you mean \"shear_velocity\"?");
  }
  dir.write("bad.toml", "strike = 40\nmw = 9.0\nlength = 24\n");
  try {
    auto bad = parse_source_model_options(
        {"--from", dir.path("bad.toml").string(), "--origin", "135,35", "--dip", "80", "--width",
         "16", "--top-depth", "2", "-o", "m.toml"},
        help);
    build_source_model(*bad);
    ADD_FAILURE() << "not refused";
  } catch (const UsageError& e) {
    EXPECT_EQ(std::string(e.what()),
              dir.path("bad.toml").string() + ":2: mw: Mw 9.00 is outside 5 to 8.5");
    // False because the offending value was read from the file.
    EXPECT_FALSE(e.command_line);
  }
}

TEST(SourceModelOptions, HelpGivesUnitsDefaultsAndAnExample) {
  std::string help;
  // Help wins over completeness: origin, strike and the rest are missing, yet the parser returns
  // an empty optional and fills `help` instead of throwing.
  EXPECT_FALSE(parse_source_model_options({"--mw", "6", "--help"}, help));
  // Literal pieces of the help text, so a changed default or unit has to be changed here too.
  for (const char* part : {"usage: velmo source-model", "--element-size KM", "default 2.0",
                           "--force", "Example:", "--shear-velocity KM/S", "default 3.5"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace velmo
