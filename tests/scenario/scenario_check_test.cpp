// The check of a scenario before any computing: every problem at once, each as
// "FILE:LINE: KEY: what is wrong", exit status 1 and nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "scenario/scenario.h"
#include "tests/scenario/legacy_set.h"
#include "tests/scenario/scenario_text.h"

namespace velmo {
namespace {

using test_support::run_scenario_file;
using test_support::ScratchDir;

// Serves as the valid scenario that the checks here break one way at a time: a case edits this
// text, runs it and compares the messages with the ones it expects. The edits look for exact
// pieces of it, such as "latitude = 35.02\n" or the whole record table, so rewording a line here
// makes the edits that name it fail. The station table tests keep only the part before [[site]],
// which drops [output] too. The obs/ files it names exist only where a test writes them.
const std::string kBase = "title = \"check\"\n" + test_support::medium_and_area() + R"(
[[site]]
name = "A"
longitude = 135.03
latitude = 35.02
record = { file = "obs/fort.2", index = 1 }
amplification = { file = "obs/fort.1", index = 1 }

[output]
formats = ["velmo"]
)";

// The 1-based line of the first line of `text` that starts with `start`.
int line_of(const std::string& text, const std::string& start) {
  // The comparison is made at line starts only and may run over several lines: a start holding
  // "\n" picks one of two blocks that begin alike, as the DuplicateSiteName case does. Indented
  // lines match only if the start has the indent too.
  int line = 1;
  for (std::size_t pos = 0; pos < text.size(); ++line) {
    if (text.compare(pos, start.size(), start) == 0) return line;
    pos = text.find('\n', pos);
    // Leaving here matters for a text whose last line has no line break: npos plus one wraps to 0
    // and the scan would begin again from the top.
    if (pos == std::string::npos) break;
    ++pos;
  }
  // The failure is recorded without ending the test, and the 0 returned is no real line number, so
  // the message built from it cannot match either.
  ADD_FAILURE() << "no line starts with " << start;
  return 0;
}

// Changes the first occurrence only, on a copy, so a shared text such as kBase stays as it is for
// the next case.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // An edit that finds nothing has already failed the test above; the text is then returned
  // unchanged, because replace() at npos would throw.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The scenario with site A given `a_key` and a copy of it after it, "[[site]]  # B",
// whose name line is `b_name`; exported as SAC.
std::string two_exported_sites(const std::string& t, const std::string& a_key,
                               const std::string& b_name) {
  // The block runs from the [[site]] header up to [output], blank line included, so copies of it
  // can be put one after the other.
  const std::string site = t.substr(t.find("[[site]]"), t.find("[output]") - t.find("[[site]]"));
  const std::string one = replaced(site, "name = \"A\"", "name = \"A\"\n" + a_key);
  // The copy is made from the site that already has `a_key`, so both sites carry that key. The
  // mark after the second header is a TOML comment: it changes nothing for the parser but gives
  // line_of() a line start that the first header does not have.
  const std::string two =
      replaced(replaced(one, "name = \"A\"", b_name), "[[site]]", "[[site]]  # B");
  // The format becomes "sac" because the expected clashes are between identifiers of exported
  // files.
  return replaced(replaced(t, site, one + two), "[\"velmo\"]", "[\"sac\"]");
}

// One way to break the scenario and all that must then be said about it. The problems are listed
// in the order they are printed, since the output is compared as a whole.
struct CheckCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and made of
  // letters, digits or underscores.
  const char* name;
  // Gets the whole base text and returns the edited one; cases with several changes nest or chain
  // their replacements here.
  std::function<std::string(const std::string&)> edit;
  // The expected problems as (line start to find in the edited text, rest of the message).
  std::vector<std::pair<std::string, std::string>> problems;
};

// A new case needs a name, an edit and its messages. In the messages, WORK stands for the scratch
// directory, and a message of just SYNTAX means that only the file and line are checked.
std::vector<CheckCase> check_cases() {
  // Both strings are captured by value: the returned function is called long after these
  // parameters are gone.
  auto edit = [](std::string from, std::string to) {
    return [from, to](const std::string& t) { return replaced(t, from, to); };
  };
  // TOML gives a key to the nearest table header above it, so `sites` placed after `dip` is read
  // as area[1].sites. A missing key has no line of its own and is expected at its table's header,
  // which is why those cases look for "[medium]" or "[[area]]". Tables are numbered from 1.
  return {
      {"UnknownKeyWithNearestKnown",
       edit("rise_time =", "rise_tme ="),
       {{"[[area]]", "area[1].rise_time: missing"},
        {"rise_tme", "area[1].rise_tme: unknown key; did you mean \"rise_time\"?"}}},
      {"TopLevelKeyInsideATable",
       edit("dip = 75.0\n", "dip = 75.0\nsites = \"s.csv\"\n"),
       {{"sites",
         "area[1].sites: unknown key here; \"sites\" belongs at the top of the file, before the "
         "first [table]"}}},
      {"RakeAfterATable",
       edit("formats = [\"velmo\"]\n", "formats = [\"velmo\"]\nrake = 180\n"),
       {{"rake",
         "output.rake: unknown key here; \"rake\" belongs at the top of the file, before the "
         "first [table]"}}},
      {"OriginTimeAfterATable",
       edit("q_exponent = 0.7\n", "q_exponent = 0.7\norigin_time = \"2027-01-01T00:00:00Z\"\n"),
       {{"origin_time",
         "medium.origin_time: unknown key here; \"origin_time\" belongs at the top of the file, "
         "before the first [table]"}}},
      {"MissingKey", edit("density = 2.7\n", ""), {{"[medium]", "medium.density: missing"}}},
      {"WrongType",
       edit("dip = 75.0", "dip = \"steep\""),
       {{"dip", "area[1].dip: expected a number, got a string"}}},
      {"CountIsAnInteger",
       edit("superposition = 2", "superposition = 2.0"),
       {{"superposition", "area[1].superposition: expected an integer, got a number"}}},
      {"OutOfRangeAsTheParameterChecks",
       [](const std::string& t) {
         // Three bad values go into one file to show that the check goes on after the first: -2
         // for a length, -1 for a velocity and 0 for a count whose lowest value is 1.
         return replaced(replaced(replaced(t, "rupture_velocity = 2.7", "rupture_velocity = -1"),
                                  "length = 6.0", "length = -2"),
                         "elements_along_dip = 2", "elements_along_dip = 0");
       },
       {{"length", "area[1].length: must not be negative (got -2)"},
        {"rupture_velocity", "area[1].rupture_velocity: must be positive (got -1)"},
        {"elements_along_dip", "area[1].elements_along_dip: must be from 1 to 99999 (got 0)"}}},
      // Values that pass "finite" and "positive" but give records of NaN: each key's range.
      {"BeyondTheRangesThatKeepRecordsFinite",
       [](const std::string& t) {
         std::string e = t;
         // 5e-324 is the smallest positive double and 1e308 is close to the largest, so both are
         // finite and only a range can refuse them. The base has no level_factor, so that key is
         // added after the latitude; the amplification changes from a file reference to a
         // constant.
         for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                  {"density = 2.7", "density = 5e-324"},
                  {"length = 6.0", "length = 1e308"},
                  {"rupture_velocity = 2.7", "rupture_velocity = 5e-324"},
                  {"latitude = 35.02\n", "latitude = 35.02\nlevel_factor = 1e308\n"},
                  {"amplification = { file = \"obs/fort.1\", index = 1 }",
                   "amplification = 1e308"}})
           e = replaced(e, from, to);
         return e;
       },
       {{"density", "medium.density: must be from 0.01 to 100 g/cm³ (got 5e-324)"},
        {"length", "area[1].length: must be from 0 to 10000 km (got 1e+308)"},
        {"rupture_velocity",
         "area[1].rupture_velocity: must be from 0.01 to 1e+05 km/s (got 5e-324)"},
        {"level_factor", "site[1].level_factor: must be from -1000 to 1000 (got 1e+308)"},
        {"amplification", "site[1].amplification: must be from 0 to 10000 (got 1e+308)"}}},
      {"ZeroMomentHasNoMagnitude",
       edit("moment = 2.0e24", "moment = 0"),
       {{"moment = 0", "area[1].moment: must be positive (got 0)"}}},
      {"MagnitudeBeyondAnyEarthquake",
       edit("moment = 2.0e24", "mw = 12"),
       {{"mw = 12",
         "area[1].mw: must give a moment from 0 to 1e+33 dyne·cm, Mw at most 11.26 (got 12)"}}},
      {"TwoSitesOfOneStationCodeWhoseChannelComesFromTheRecord",
       [](const std::string& t) {
         // Sites A and B differ in name but both get station "S1" and neither gives a channel, so
         // the clash shows only once the channel, HNX here, is known from the record.
         return two_exported_sites(t, "station = \"S1\"", "name = \"B\"");
       },
       {{"[[site]]  # B",
         "site[2].station: station code \"S1\" and channel HNX are site A's too: the exports "
         "would give both one identifier; give the site its own `station` (or `channel`)"}}},
      {"RecordThatIsADevice",
       edit("{ file = \"obs/fort.2\", index = 1 }", "\"/dev/zero\""),
       {{"record",
         "site[1].record: cannot be imported: /dev/zero: cannot read (not a regular file (a "
         "character device))"}}},
      {"LegacyRecordThatIsADevice",
       edit("obs/fort.2", "/dev/urandom"),
       {{"record",
         "site[1].record: cannot read \"/dev/urandom\" (not a regular file (a character "
         "device))"}}},
      {"NotANumber",
       edit("q0 = 100", "q0 = nan"),
       {{"q0", "medium.q0: must be a finite number (got nan)"}}},
      {"ConstantAmplificationBeyondItsColumns",
       edit("amplification = { file = \"obs/fort.1\", index = 1 }",
            "amplification = 1.0000000000000002"),
       {{"amplification",
         "site[1].amplification: 1.0000000000000002 does not fit the 15 columns of a spectrum "
         "record exactly"}}},
      {"FileThatCannotBeRead",
       edit("obs/fort.2", "obs/none.2"),
       {{"record", "site[1].record: cannot read \"WORK/obs/none.2\" (No such file or directory)"}}},
      {"RecordBeyondTheFile",
       edit("fort.1\", index = 1", "fort.1\", index = 4"),
       {{"amplification", "site[1].amplification: \"WORK/obs/fort.1\" holds 1 record, not 4"}}},
      {"RecordThatCannotBeRead",
       edit("obs/fort.2", "obs/damaged.2"),
       {{"record",
         "site[1].record: record 1 cannot be read: input conversion error: unit 2, file "
         "\"WORK/obs/damaged.2\", line 9, columns 1-15, field \"not a number\""}}},
      {"RecordFileIsADirectory",
       edit("{ file = \"obs/fort.2\", index = 1 }", "{ file = \"obs\", index = 1 }"),
       {{"record", "site[1].record: cannot read \"WORK/obs\" (Is a directory)"}}},
      {"UnknownOutputFormat",
       edit("[\"velmo\"]", "[\"velmo\", \"msed\"]"),
       {{"formats", "output.formats: unknown format \"msed\"; did you mean \"mseed\"?"}}},
      {"OutputFormatGivenTwice",
       edit("[\"velmo\"]", "[\"velmo\", \"velmo\"]"),
       {{"formats", "output.formats: \"velmo\" is given twice"}}},
      {"SiteNameNoStationCodeWithExports",
       [](const std::string& t) {
         // The name breaks two rules, with 8 characters where 5 are allowed and an underscore; the
         // length is the one reported. The export format is added because the station code is
         // needed for the exports.
         return replaced(replaced(t, "name = \"A\"", "name = \"AOM001_h\""), "[\"velmo\"]",
                         "[\"velmo\", \"sac\"]");
       },
       {{"[[site]]",
         "site[1].name: station code \"AOM001_h\": expected 1 to 5 letters or digits, found 8 "
         "characters; the exports need a station code: give the site a `station`"}}},
      {"StationCodeBreakingTheRules",
       [](const std::string& t) {
         // "AO_1" is short enough at 4 characters, so here the underscore is reported. The name
         // "AOM001" is itself too long for a code, but brings no message since `station` is given.
         return replaced(replaced(t, "name = \"A\"", "name = \"AOM001\"\nstation = \"AO_1\""),
                         "[\"velmo\"]", "[\"mseed\"]");
       },
       {{"[[site]]",
         "site[1].station: station code \"AO_1\": expected 1 to 5 letters or "
         "digits, found \"_\""}}},
      {"TwoSitesOfOneIdentifier",
       [](const std::string& t) {
         // Both sites have channel HNZ. A takes its station code from its name while B gives "A"
         // outright, so different names still end in one identifier.
         return two_exported_sites(t, "channel = \"HNZ\"", "name = \"B\"\nstation = \"A\"");
       },
       {{"[[site]]  # B",
         "site[2].station: station code \"A\" is site A's too, with the same "
         "channel codes; give the site its own `station`"}}},
      {"OriginTimeNotATime",
       edit("title = \"check\"", "origin_time = \"noon\"\ntitle = \"check\""),
       {{"origin_time",
         "origin_time: expected an ISO 8601 UTC time such as 2027-01-01T00:00:00Z"}}},
      {"UnknownKeepMode",
       edit("formats = [\"velmo\"]", "formats = [\"velmo\"]\nkeep = \"measure\""),
       {{"keep", "output.keep: unknown keep \"measure\"; did you mean \"measures\"?"}}},
      {"NonlinearIsATable",
       edit("latitude = 35.02\n", "latitude = 35.02\nnonlinear = 1\n"),
       {{"nonlinear", "site[1].nonlinear: expected a table, got an integer"}}},
      {"DuplicateSiteName",
       [](const std::string& t) {
         // The whole site block is copied, so the second site keeps the name "A" and is complete
         // in every other key: the name is the only problem.
         const std::string site =
             t.substr(t.find("[[site]]"), t.find("[output]") - t.find("[[site]]"));
         // The new longitude does not matter to the check of names; it makes the second block's
         // first three lines differ from the first's, so that line_of() finds the second header.
         return replaced(t, "[output]", replaced(site, "135.03", "135.2") + "[output]");
       },
       {{"[[site]]\nname = \"A\"\nlongitude = 135.2",
         "site[2].name: \"A\" names another site too"}}},
      {"TwoComponentsNeedTheirAzimuths",
       edit("record = { file = \"obs/fort.2\", index = 1 }",
            "records = { h1 = { file = \"obs/fort.2\", index = 1 }, h2 = \"\" }"),
       {{"records", "site[1].records.h2: empty file name"},
        {"records",
         "site[1].records.azimuths: missing: [azimuth of h1, azimuth of h2] in degrees"}}},
      {"SyntaxError", edit("q_exponent = 0.7", "q_exponent = = 0.7"), {{"q_exponent", "SYNTAX"}}},
      {"AreaSizeGivenTwice",
       edit("moment = 2.0e24\n", "moment = 2.0e24\nmw = 5.5\n"),
       {{"[[area]]", "area[1].mw: give one of moment, moment_nm and mw, not moment and mw"}}},
      {"AreaSizeMissing",
       edit("moment = 2.0e24\n", ""),
       {{"[[area]]", "area[1].moment: missing: give one of moment (dyne·cm), moment_nm (N·m) or mw"}}},
      {"MagnitudeIsNotAKey",
       edit("moment = 2.0e24", "magnitude = 5.5"),
       {{"[[area]]", "area[1].moment: missing: give one of moment (dyne·cm), moment_nm (N·m) or mw"},
        {"magnitude", "area[1].magnitude: unknown key; did you mean \"mw\"?"}}},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in CheckCase's namespace.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

// The parameterized cases run under the suite name Cases/ScenarioCheck. The plain TESTs below that
// use the same name derive from ::testing::Test, so a SetUp or member added here would not reach
// them.
class ScenarioCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ScenarioCheck, ListsEveryProblemWithFileLineAndKeyAndWritesNothing) {
  const CheckCase& c = GetParam();
  ScratchDir dir;
  // The fixed seeds give each case the same input files, so a failure can be repeated.
  const test_support::LegacySet set = test_support::random_legacy_set(1);
  std::mt19937_64 rng(1);
  // Exactly one record: the RecordBeyondTheFile case expects "holds 1 record, not 4".
  dir.write("obs/fort.1", test_support::spectrum_record(rng, 1));
  dir.write("obs/fort.2", set.fort2);
  // Line 9 (the first sample line) of the first record gets a field that is no number.
  std::string damaged = set.fort2;
  std::size_t pos = 0;
  for (int l = 1; l < 9; ++l) pos = damaged.find('\n', pos) + 1;
  // The new text is 15 characters, as wide as the field it replaces, so the rest of the line keeps
  // its columns and the message can name columns 1-15.
  damaged.replace(pos, 15, "   not a number");
  dir.write("obs/damaged.2", damaged);

  const std::string text = c.edit(kBase);
  dir.write("s.toml", text);
  const std::string file = dir.path("s.toml").string();
  // No output directory is given, so the run would use the default one beside the scenario, "s"
  // for s.toml; that is the directory looked for below.
  const auto r = run_scenario_file(file);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(dir.exists("s")) << "the run wrote its directory";
  std::string want;
  for (const auto& [start, rest] : c.problems) {
    std::string message = rest;
    // The scratch path is known only at run time, so it is put in here, on a copy, for each WORK
    // in the message.
    for (auto at = message.find("WORK"); at != std::string::npos; at = message.find("WORK")) {
      message.replace(at, 4, dir.work().string());
    }
    if (message == "SYNTAX") {
      // The parser's own words; the line and the form are ours.
      const std::string prefix = file + ":" + std::to_string(line_of(text, start)) + ": ";
      // rfind with position 0 tests whether the output begins with the prefix.
      EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
      // Ends the case before the full comparison, as the rest of the line is the parser's wording.
      // Such a case therefore checks neither the closing line nor any problem after the first.
      return;
    }
    want += file + ":" + std::to_string(line_of(text, start)) + ": " + message + "\n";
  }
  // The closing line counts the problems: "1 problem in", but "2 problems in".
  want += "velmo run: " + std::to_string(c.problems.size()) + " problem" +
          (c.problems.size() == 1 ? "" : "s") + " in " + file + "; nothing written\n";
  // The whole error output is compared, so an extra warning, a missing problem or a different
  // order fails as well.
  EXPECT_EQ(r.err, want);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScenarioCheck, ::testing::ValuesIn(check_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioCheck, StationTableProblemsNameTheTableAndItsLine) {
  ScratchDir dir;
  // `sites` takes the place of the title, the first line, because it must stand before the first
  // [table]. The inline site is cut off, so the sites come from the table alone.
  dir.write("s.toml", replaced(kBase.substr(0, kBase.find("[[site]]")), "title = \"check\"",
                               "sites = \"stations.csv\""));
  // A record_title is checked as the scenario's record.title is (D's is 81 long; E's 80
  // characters of two bytes each, more than the title line's 80 columns).
  std::string table =
      "name,longitude,latitude,record,record_index,amplification,colour,record_title\n"
      "A,135.0,35.0,obs/fort.2,1,1.0,red,\n"
      "B,east,35.1,obs/fort.2,1\n"
      "C,135.2,35.2,obs/fort.2,x,1.0,,\n"
      "D,135.3,35.3,obs/fort.2,1,1.0,," + std::string(81, 'T') + "\n" +
      "E,135.4,35.4,obs/fort.2,1,1.0,,";
  // Continues row E, which was left without its line break: 80 characters of two UTF-8 bytes give
  // the 160 bytes in the message.
  for (int i = 0; i < 80; ++i) table += "é";
  dir.write("stations.csv", table + "\n");
  const std::string csv = dir.path("stations.csv").string();
  const auto r = run_scenario_file(dir.path("s.toml").string());
  EXPECT_EQ(r.status, 1);
  for (const std::string& line :
       {"velmo run: warning: " + csv + ":1: colour: unknown column, kept but not read",
        csv + ":3: row: expected 8 fields, got 5",
        csv + ":4: record_index: expected a record number from 1, got \"x\"",
        csv + ":5: record_title: longer than the 80 columns of a record's title line: 81 bytes",
        csv + ":6: record_title: longer than the 80 columns of a record's title line: 160 bytes "
              "(80 characters; a column holds one byte)"}) {
    // Each message is looked for by itself, with its line break so that nothing may follow it. The
    // obs/ files are not written in this test, so the output can hold other problems besides
    // these.
    EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << line << "\n" << r.err;
  }
}

// A station table's field may hold a line break (in quotes); the messages that show
// such a value stay one line each, naming the table and the line its row starts on.
TEST(ScenarioCheck, StationTableValuesWithLineBreaksKeepMessagesOnOneLine) {
  ScratchDir dir;
  dir.write("s.toml", replaced(kBase.substr(0, kBase.find("[[site]]")), "title = \"check\"",
                               "sites = \"stations.csv\""));
  dir.write("stations.csv",
            "name,longitude,latitude,record,record_format,record_index,amplification,\"col\nour\"\n"
            "\"A\nB\",135.0,35.0,obs/a.sac,\"sa\nc\",,1.0,\n"
            "\"A\nB\",\"135.\n1\",35.1,obs/fort.2,,\"1\r\x01\",1.0,\n");
  const std::string csv = dir.path("stations.csv").string();
  const auto r = run_scenario_file(dir.path("s.toml").string());
  EXPECT_EQ(r.status, 1);
  const std::string toml = dir.path("s.toml").string();
  // Control characters are expected in escaped form, a line break as \n and the byte 1 as \x01.
  // The unknown column is a warning and is not counted among the 6 problems, and the closing line
  // names the scenario, not the table.
  EXPECT_EQ(r.err, "velmo run: warning: " + csv +
                       ":1: col\\nour: unknown column, kept but not read\n" + csv +
                       ":3: record_format: unknown format \"sa\\nc\"; did you mean \"sac\"?\n" +
                       csv + ":3: record: cannot be imported: " + dir.path("obs/a.sac").string() +
                       ": cannot read (No such file or directory)\n" + csv +
                       ":6: longitude: expected a number, got \"135.\\n1\"\n" + csv +
                       ":6: record_index: expected a record number from 1, got \"1\\r\\x01\"\n" +
                       csv + ":6: name: \"A\\nB\" names another site too\n" + csv +
                       ":6: record: cannot read \"" + dir.path("obs/fort.2").string() + "\" (No such file or directory)\n" +
                       "velmo run: 6 problems in " + toml + "; nothing written\n");
}

// A record in a station table is checked as a record table of the scenario is: its
// format and units among the known ones, in the table's column names.
TEST(ScenarioCheck, StationTableRecordsAreCheckedAsTheScenariosAre) {
  ScratchDir dir;
  dir.write("s.toml", replaced(kBase.substr(0, kBase.find("[[site]]")), "title = \"check\"",
                               "sites = \"stations.csv\""));
  // This table is separated by semicolons, unlike the ones above. Each row has one word that is
  // one letter too long, "sack" for the format and "gals" for the units, so each message belongs
  // to a row of its own.
  dir.write("stations.csv",
            "Name;Lon;Lat;record;record_format;record_units;amplification\n"
            "A;135.0;35.0;obs/a.sac;sack;cm/s2;1.0\n"
            "B;135.1;35.1;obs/b.sac;sac;gals;1.0\n");
  const std::string csv = dir.path("stations.csv").string();
  const auto r = run_scenario_file(dir.path("s.toml").string());
  EXPECT_EQ(r.status, 1);
  for (const std::string& line :
       {csv + ":2: record_format: unknown format \"sack\"; did you mean \"sac\"?",
        csv + ":3: record_units: unknown units \"gals\"; did you mean \"gal\"?"}) {
    EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << line << "\n" << r.err;
  }
}

// A record number a station table gives and the check refuses is not read: the
// files it points into exist, so reading record 0 or -3 of them would read before
// their first record.
TEST(ScenarioCheck, StationTableRecordNumbersRefusedAreNotRead) {
  ScratchDir dir;
  std::mt19937_64 rng(1);
  dir.write("obs/fort.1", test_support::spectrum_record(rng, 1));
  dir.write("obs/fort.2", test_support::random_legacy_set(1).fort2);
  dir.write("s.toml", replaced(kBase.substr(0, kBase.find("[[site]]")), "title = \"check\"",
                               "sites = \"stations.csv\""));
  // Each row pairs one refused number with a valid one: row A has record 0, row B amplification
  // -3. Both columns are thus tested on their own.
  dir.write("stations.csv",
            "name,longitude,latitude,record,record_index,amplification,amplification_index\n"
            "A,135.0,35.0,obs/fort.2,0,obs/fort.1,1\n"
            "B,135.1,35.1,obs/fort.2,1,obs/fort.1,-3\n");
  const std::string csv = dir.path("stations.csv").string();
  const auto r = run_scenario_file(dir.path("s.toml").string());
  EXPECT_EQ(r.status, 1);
  for (const std::string& line :
       {csv + ":2: record_index: expected a record number from 1, got \"0\"",
        csv + ":3: amplification_index: expected a record number from 1, got \"-3\""}) {
    EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << line << "\n" << r.err;
  }
  EXPECT_FALSE(dir.exists("s"));
}

// A dotted key of tens of thousands of parts would nest that many tables in the
// parser (and exhaust its stack); the first too deep is refused, and dots inside
// strings and comments are not parts.
TEST(ScenarioCheck, DottedKeyTooDeepIsRefusedBeforeParsing) {
  // Gives a key of `parts` parts, so one dot fewer: key(3) is "a.a.a".
  auto key = [](int parts) {
    std::string k = "a";
    for (int i = 1; i < parts; ++i) k += ".a";
    return k;
  };
  const std::string dots(5000, '.');
  const std::string before = "# " + dots + "\ntitle = \"" + dots + "\"\n";
  // 256 and 257 are the two sides of the limit; 50000 is the depth that must never reach the
  // parser.
  for (const auto& [parts, refused] : {std::pair{256, false}, {257, true}, {50000, true}}) {
    SCOPED_TRACE(parts);
    ScratchDir dir;
    dir.write("s.toml", before + key(parts) + " = 1\n[" + key(parts) + "]\n");
    const std::string file = dir.path("s.toml").string();
    const auto r = run_scenario_file(file);
    // The key of 256 parts fails too, but for other reasons: the text is no complete scenario.
    // Only the message tells the two apart.
    EXPECT_EQ(r.status, 1);
    const std::string line = file + ":3: a key of more than 256 dotted parts\n";
    // The message must be present for a refused key and absent for an accepted one. The output
    // shown on failure is cut to 300 characters, since it may quote the long key.
    EXPECT_EQ(r.err.find(line) != std::string::npos, refused) << r.err.substr(0, 300);
  }
}

// The parser's message may quote what it saw: a line break there stays in the one
// line of the problem.
TEST(ScenarioCheck, ParserMessageQuotingALineBreakIsOneLine) {
  ScratchDir dir;
  dir.write("s.toml", "title = t\n");
  const std::string file = dir.path("s.toml").string();
  const auto r = run_scenario_file(file);
  EXPECT_EQ(r.status, 1);
  const std::string last = "velmo run: 1 problem in " + file + "; nothing written\n";
  // Must be an ASSERT: with a shorter output the subtraction below would wrap around, and the rest
  // of the test would work on the wrong piece.
  ASSERT_GT(r.err.size(), last.size()) << r.err;
  const std::string problem = r.err.substr(0, r.err.size() - last.size());
  EXPECT_EQ(r.err.substr(problem.size()), last);
  EXPECT_EQ(problem.rfind(file + ":1: ", 0), 0u) << problem;
  // The one line break counted is the one that ends the problem; a second would mean that the
  // quoted one got through unescaped.
  EXPECT_EQ(std::count(problem.begin(), problem.end(), '\n'), 1) << problem;
}

// A directory where the scenario or its station table should be is refused at the
// check (status 1), never a failure of the system's reading.
TEST(ScenarioCheck, DirectoryForAFileIsRefused) {
  ScratchDir dir;
  const std::string text = replaced(kBase.substr(0, kBase.find("[[site]]")),
                                    "title = \"check\"", "sites = \"obs\"");
  dir.write("s.toml", text);
  // The empty file is there only to make obs a directory; its contents play no part.
  dir.write("obs/fort.2", "");
  const auto r = run_scenario_file(dir.path("s.toml").string());
  EXPECT_EQ(r.status, 1);
  // Only the start of the output is compared, which makes this the first problem reported.
  EXPECT_EQ(r.err.rfind(dir.path("s.toml").string() + ":" +
                            std::to_string(line_of(text, "sites")) + ": sites: cannot read \"" +
                            dir.path("obs").string() + "\" (Is a directory)\n",
                        0),
            0u)
      << r.err;
  // Here the directory stands in for the scenario file itself, and only the exit status is
  // checked.
  EXPECT_EQ(run_scenario_file(dir.path("obs").string()).status, 1);
}

TEST(ScenarioCheck, RecordTheImporterRefusesIsAProblemOfItsKey) {
  ScratchDir dir;
  dir.write("obs/not.at2", "this is not a record\n");
  std::mt19937_64 rng(1);
  // The amplification file is valid, so that it adds no problem of its own to the one under test.
  dir.write("obs/fort.1", test_support::spectrum_record(rng, 1));
  dir.write("s.toml", replaced(kBase, "{ file = \"obs/fort.2\", index = 1 }",
                               "{ file = \"obs/not.at2\", format = \"at2\" }"));
  const auto r = run_scenario_file(dir.path("s.toml").string());
  EXPECT_EQ(r.status, 1);
  // The line is looked up in the unedited text, which works because the replacement stays within
  // one line. The expected text stops at the colon after the file name; what follows is the
  // importer's own wording.
  const std::string want =
      dir.path("s.toml").string() + ":" + std::to_string(line_of(kBase, "record")) +
      ": site[1].record: cannot be imported: " + dir.path("obs/not.at2").string() + ":";
  EXPECT_EQ(r.err.rfind(want, 0), 0u) << r.err;
  EXPECT_FALSE(dir.exists("s"));
}

// Relative paths from the scenario file's folder, or from the folder given (a scenario
// written elsewhere for the user, as the Python module writes a dict's).
TEST(ScenarioCheck, RelativePathsFromTheFilesFolderOrTheOneGiven) {
  ScratchDir dir;
  dir.write("a/s.toml", kBase);
  // An empty base means the folder of the scenario file.
  for (const std::string& base : {std::string(), dir.path("b").string()}) {
    SCOPED_TRACE(base);
    std::vector<ScenarioProblem> problems;
    const Scenario s = read_scenario(dir.path("a/s.toml").string(), problems, base);
    // None of the obs/ files, nor the folder b, is created, and still no problem is expected:
    // read_scenario() resolves the paths without requiring the files to exist.
    EXPECT_TRUE(problems.empty());
    const std::filesystem::path from = base.empty() ? dir.path("a") : dir.path("b");
    ASSERT_EQ(s.sites.size(), 1u);
    EXPECT_EQ(s.sites[0].components[0].record.file, (from / "obs/fort.2").string());
    EXPECT_EQ(s.sites[0].components[0].amplification.file, (from / "obs/fort.1").string());
    // The default output directory follows the same base: with b given it is b/s, although the
    // scenario lies in a.
    EXPECT_EQ(s.output.directory, (from / "s").string());
  }
}

TEST(NearestKey, SuggestsTheKnownKeyOfSmallestEditDistance) {
  // The first three misspellings lack one character of the key they should give: an i, an i and an
  // underscore. "Q0" differs from its key only in case.
  const std::vector<std::string> known = {"density", "shear_velocity", "q0", "q_exponent"};
  EXPECT_EQ(nearest_key("densty", known), "density");
  EXPECT_EQ(nearest_key("shear_velocty", known), "shear_velocity");
  EXPECT_EQ(nearest_key("qexponent", known), "q_exponent");
  EXPECT_EQ(nearest_key("Q0", known), "q0");
}

}  // namespace
}  // namespace velmo
