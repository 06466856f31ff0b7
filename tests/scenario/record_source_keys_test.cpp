// A record source of a scenario takes every option of the record importer under the
// same name (`dt`, an integer `channel`), and what velmo run says about it names the
// scenario's keys and files: the record table's key or the station table's column, the
// run's directory as --out or the scenario gave it, a warning about a file once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "scenario/run_scenario.h"
#include "scenario/scenario_inputs.h"
#include "tests/scenario/legacy_set.h"
#include "tests/scenario/scenario_text.h"

namespace velmo {
namespace {

using test_support::run_scenario_file;
using test_support::ScratchDir;

// One column of `n` values: a short pulse, then zeros.
std::string one_column(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += (i > 10 && i < 40 ? "12.5\n" : "0\n");
  return text;
}

std::string scenario_with_records(const std::string& records) {
  return "title = \"keys\"\n" + test_support::medium_and_area() + R"(
[[site]]
name = "A"
longitude = 135.03
latitude = 35.02
)" + records + R"(
amplification = 1.0

[output]
formats = ["velmo"]
report = false
)";
}

struct SourceCase {
  const char* name;
  std::string record;  // the site's record key, a line
  std::string message;  // the first problem line after "FILE:LINE: ", "" when accepted
};

// Keys of the record table, their values and what the check says (WORK: the folder).
std::vector<SourceCase> source_cases() {
  return {
      {"DtOfOneColumn",
       R"(record = { file = "x.txt", format = "columns", units = "cm/s2", dt = 0.005 })", ""},
      {"NoDtNamesTheKey", R"(record = { file = "x.txt", format = "columns", units = "cm/s2" })",
       "site[1].record: cannot be imported: WORK/x.txt: one column of values; give the "
       "sampling interval with dt"},
      {"NoUnitsNamesTheKey", R"(record = { file = "x.txt", format = "columns", dt = 0.01 })",
       "site[1].record: cannot be imported: WORK/x.txt: the columns file does not give the unit "
       "of its samples; give units g|m/s2|cm/s2|gal"},
      {"DtNotPositive",
       R"(record = { file = "x.txt", format = "columns", units = "gal", dt = 0 })",
       "site[1].record.dt: must be positive (got 0)"},
      {"DtNotANumber",
       R"(record = { file = "x.txt", format = "columns", units = "gal", dt = "5ms" })",
       "site[1].record.dt: expected a number, got a string"},
      {"ChannelByNumber",
       R"(record = { file = "x.txt", format = "columns", units = "gal", dt = 0.01, channel = 1 })",
       ""},
      {"ChannelNumberFromOne",
       R"(record = { file = "x.txt", format = "columns", units = "gal", dt = 0.01, channel = 0 })",
       "site[1].record.channel: expected a channel code or its number from 1, got 0"},
      {"ChannelNeitherCodeNorNumber",
       R"(record = { file = "x.txt", format = "columns", units = "gal", dt = 0.01, channel = 1.5 })",
       "site[1].record.channel: expected a channel code (a string) or its number (an integer), "
       "got a number"},
      {"DtNotWithAWaveformRecord", R"(record = { file = "x.txt", index = 1, dt = 0.01 })",
       "site[1].record.dt: not used with a record of a waveform-record file (format \"velmo\")"},
  };
}

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class RecordSourceKeys : public ::testing::TestWithParam<SourceCase> {};

TEST_P(RecordSourceKeys, AreTheImportersOptionsAndTheirMessagesNameTheKey) {
  const SourceCase& c = GetParam();
  ScratchDir dir;
  dir.write("x.txt", one_column(400));
  dir.write("s.toml", scenario_with_records(c.record));
  const std::string file = dir.path("s.toml").string();
  const auto r = run_scenario_file(file, dir.path("out").string());
  if (c.message.empty()) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.exists("out/records.dat"));
    return;
  }
  std::string message = c.message;
  for (auto at = message.find("WORK"); at != std::string::npos; at = message.find("WORK"))
    message.replace(at, 4, dir.work().string());
  EXPECT_EQ(r.status, 1);
  const int line = 30;  // the record's line in scenario_with_records
  // The first problem (a value refused is followed by what the import makes of the rest).
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            file + ":" + std::to_string(line) + ": " + message + "\n");
  EXPECT_NE(r.err.find("; nothing written\n"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.exists("out"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordSourceKeys, ::testing::ValuesIn(source_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The sampling interval gives the record its samples: 0.005 s is resampled onto 0.01 s,
// half as many samples as at 0.01 s.
TEST(RecordSourceKeys, DtIsTheIntervalOfTheSamples) {
  ScratchDir dir;
  dir.write("x.txt", one_column(400));
  Scenario s;
  std::vector<ScenarioProblem> problems;
  for (const char* dt : {"0.01", "0.005"}) {
    dir.write("s.toml", scenario_with_records(std::string("record = { file = \"x.txt\", format = "
                                                          "\"columns\", units = \"gal\", dt = ") +
                                              dt + ", channel = 2 }"));
    s = read_scenario(dir.path("s.toml").string(), problems);
    ASSERT_TRUE(problems.empty()) << problems.front().text();
    ASSERT_EQ(s.sites.size(), 1u);
    EXPECT_EQ(*import_options_of(s.sites[0].components[0].record).dt, std::stod(dt));
    EXPECT_EQ(s.sites[0].components[0].record.channel, "2");
  }
}

// The station table's columns are the record table's keys with "record_" before them,
// and the messages name the column. The table is a spreadsheet's: a byte-order mark,
// CR LF.
TEST(RecordSourceKeys, StationTableColumnsAndTheirMessages) {
  ScratchDir dir;
  dir.write("x.txt", one_column(400));
  dir.write("s.toml", "sites = \"stations.csv\"\n" + test_support::medium_and_area() +
                          "\n[output]\nformats = [\"velmo\"]\nreport = false\n");
  dir.write("stations.csv",
            "\xEF\xBB\xBFName,longitude,latitude,record,record_format,record_units,record_dt,"
            "amplification\r\n"
            "A,135.0,35.0,x.txt,columns,gal,0.005,1.0\r\n"
            "B,135.1,35.1,x.txt,columns,gal,,1.0\r\n");
  const std::string csv = dir.path("stations.csv").string();
  const auto r = run_scenario_file(dir.path("s.toml").string(), dir.path("out").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, csv + ":3: record: cannot be imported: " + dir.path("x.txt").string() +
                       ": one column of values; give the sampling interval with record_dt\n"
                       "velmo run: 1 problem in " +
                       dir.path("s.toml").string() + "; nothing written\n");
}

TEST(RecordSourceKeys, ImportersOptionsBecomeTheScenariosNames) {
  EXPECT_EQ(scenario_words("x: give --units g|m/s2 (or --inventory for counts)"),
            "x: give units g|m/s2 (or inventory for counts)");
  EXPECT_EQ(scenario_words("pick one with --channel", "record_"), "pick one with record_channel");
  // Only whole option names after a space, a bracket or a quote.
  EXPECT_EQ(scenario_words("a--dt --dtx --dt"), "a--dt --dtx dt");
  EXPECT_EQ(with_file("f.smc", "f.smc: no milliseconds"), "f.smc: no milliseconds");
  EXPECT_EQ(with_file("f.smc", "no milliseconds"), "f.smc: no milliseconds");
}

// A warning about a record file is told once, with the file once, however many sites
// use it; run.json keeps it.
TEST(RecordSourceKeys, AWarningAboutARecordFileIsToldOnce) {
  ScratchDir dir;
  dir.write("long.txt", one_column(33000));  // beyond 32768 samples: its end is dropped
  std::string toml = scenario_with_records(
      R"(record = { file = "long.txt", format = "columns", units = "gal", dt = 0.01 })");
  const std::string site = toml.substr(toml.find("[[site]]"), toml.find("[output]") - toml.find("[[site]]"));
  std::string second = site;
  second.replace(second.find("name = \"A\""), 10, "name = \"B\"");
  toml.insert(toml.find("[output]"), second);
  dir.write("s.toml", toml);
  const auto r = run_scenario_file(dir.path("s.toml").string(), dir.path("out").string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string file = dir.path("long.txt").string();
  const std::string line = "velmo run: warning: " + file + ": record longer than 327.68 s";
  const auto first = r.err.find(line);
  ASSERT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(line, first + 1), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(file + ": " + file), std::string::npos) << r.err;
  // The runs of a batch share an import cache: the run that imported the record told
  // the warning; a later run taking it from the cache keeps it in run.json only.
  for (const char* run : {"first", "second"}) {
    RunOptions options;
    options.scenario = dir.path("s.toml").string();
    options.out = dir.path(run).string();
    options.import_cache = dir.path("cache").string();
    std::ostringstream out, err;
    ASSERT_EQ(run_scenario(options, out, err, false), 0) << err.str();
    EXPECT_EQ(err.str().find(line) != std::string::npos, std::string(run) == "first") << err.str();
    EXPECT_NE(dir.read(std::string(run) + "/run.json").find("record longer than 327.68 s"),
              std::string::npos);
  }
}

// What names the run's directory is blamed when it holds a user's files; a directory
// given as the scenario is said to be one.
TEST(RecordSourceKeys, TheDirectoryIsBlamedOnWhatNamedIt) {
  ScratchDir dir;
  dir.write("x.txt", one_column(400));
  const std::string record =
      R"(record = { file = "x.txt", format = "columns", units = "gal", dt = 0.01 })";
  dir.write("s.toml", scenario_with_records(record));
  dir.write("mine/notes.txt", "keep");
  dir.write("s/notes.txt", "keep");
  const std::string file = dir.path("s.toml").string();
  const std::string mine = dir.path("mine").string();
  auto r = run_scenario_file(file, mine);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("--out: " + mine + ": exists and is not an output of velmo run", 0), 0u) << r.err;
  r = run_scenario_file(file);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind(file + ":1: output: the default directory " + dir.path("s").string() +
                            " (give another with --out): exists and is not an output of velmo run",
                        0),
            0u)
      << r.err;
  std::string toml = scenario_with_records(record);
  toml.replace(toml.find("report = false"), 14, "report = false\ndirectory = \"mine\"");
  dir.write("s.toml", toml);
  r = run_scenario_file(file);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind(file + ":36: output.directory: " + mine + ": exists and is not an output of velmo run", 0), 0u)
      << r.err;
  EXPECT_EQ(dir.read("mine/notes.txt"), "keep");
  r = run_scenario_file(dir.work().string());
  EXPECT_EQ(r.err, dir.work().string() +
                       ":1: is a directory, not a scenario file (give the scenario's .toml "
                       "file)\nvelmo run: 1 problem in " +
                       dir.work().string() + "; nothing written\n");
}

}  // namespace
}  // namespace velmo
