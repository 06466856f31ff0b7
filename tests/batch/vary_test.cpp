/*
 * Checks how velmo vary turns one base scenario into a set of edited copies. The grid, random and
 * arithmetic tests call make_variations, which returns the texts, the column values and any shared
 * files in memory, and compare the parsed texts with the base or with values worked out by hand.
 * The command test goes through vary_main instead and looks at what lands on disk. Fixture gives
 * each test its own temporary tree, with the scenario in base/ and the output meant for runs/vary.
 * Ranges set directly in the options are in thousandths, those on a command line in plain
 * decimals.
 */
#include "batch/vary.h"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <set>

#include "source/thousandths.h"
#include "tests/batch/batch_fixture.h"

namespace velmo {
namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// The text written for a column. A missing column is recorded as a failure without stopping the
// test at once.
std::string value_of(const Variation& v, const std::string& column) {
  for (const auto& [c, value] : v.values)
    if (c == column) return value;
  ADD_FAILURE() << "no column " << column;
  return "";
}

// Areas count from 1 here, as in the column names (area1_...), while the TOML array counts from 0.
// A key that is missing or not a number makes value() throw, which fails the test.
double area_value(const toml::table& t, int area, const char* key) {
  return t["area"][static_cast<std::size_t>(area - 1)][key].value<double>().value();
}

// The station table packs the awkward cases together: CRLF and LF line ends, a quoted comma,
// doubled quotes, an absolute path, an empty field, and an amplification that is a number in one
// row and a file name in another.
struct Fixture {
  TempDir tmp;
  VaryOptions options;
  Fixture() {
    write_file(tmp.path() / "base" / "two.toml", test_support::two_area_scenario());
    write_file(tmp.path() / "base" / "stations.csv",
               "# sites\r\nname,longitude,latitude,record,record_index,amplification\r\n"
               "A,135.0,35.0,obs/a.sac,1,2.5\n"
               "\"B, west\",135.1,35.1,/abs/b.sac,1,amp/b.csv\n"
               "C,135.2,35.2,\"obs/c \"\"q\"\".sac\",,1.0\n");
    // The output lies two levels below the common root, so a file name relative to base/ must come
    // out with ../../base/ in front.
    options.scenario = tmp / "base/two.toml";
    options.out = tmp / "runs/vary";
  }
};

// A start grid crossed with a rupture-velocity grid: the count, the order (the
// velocity fastest), each file holding what variations.csv says and, apart from
// those values, the paths and the output directory, the base's text unchanged.
TEST(Vary, GridOfStartPointsAndRuptureVelocities) {
  Fixture f;
  f.options.grid_along_strike = 2;
  f.options.grid_up_dip = 2;
  // In thousandths: 2500 to 3000 in 3 values gives 2.5, 2.75 and 3.0.
  f.options.rupture_velocity = ValueRange{2500, 3000, 3};
  const VaryResult result = make_variations(f.options);
  const std::vector<Variation>& vs = result.variations;
  // 2 x 2 start points times 3 velocities.
  ASSERT_EQ(vs.size(), 12u);
  EXPECT_EQ(vs.front().name, "two-001");
  EXPECT_EQ(vs.back().name, "two-012");
  const toml::table base = toml::parse(test_support::two_area_scenario());
  const char* velocities[] = {"2.5", "2.75", "3.0"};
  for (std::size_t k = 0; k < vs.size(); ++k) {
    SCOPED_TRACE(vs[k].name);
    const toml::table t = toml::parse(vs[k].text);
    EXPECT_EQ(value_of(vs[k], "rupture_velocity"), velocities[k % 3]);
    for (int area : {1, 2}) {
      EXPECT_EQ(area_value(t, area, "rupture_velocity"), std::stod(velocities[k % 3]));
      const std::string p = "area" + std::to_string(area) + "_";
      // Exact equality is meant: the table and the scenario must carry the same decimals, which
      // then parse to the same double.
      for (const char* key : {"start_longitude", "start_latitude", "start_depth",
                              "start_along_strike", "start_up_dip"})
        EXPECT_EQ(area_value(t, area, key), std::stod(value_of(vs[k], p + key))) << key;
      for (const char* key : {"length", "width", "strike", "dip", "moment", "rise_time"})
        EXPECT_EQ(area_value(t, area, key), area_value(base, area, key)) << key;
    }
    // Grid points: cell centres, along strike fastest (length 16, width 10 for area 1).
    const std::size_t point = k / 3;
    // With k = 7 the point is 7 / 3 = 2, the first cell of the upper row: 16 / 4 = 4.0 along
    // strike and 10 * 3 / 4 = 7.5 up dip. The 0.08 leaves room for a start that is not exactly on
    // the centre.
    EXPECT_NEAR(area_value(t, 1, "start_along_strike"), point % 2 == 0 ? 4.0 : 12.0, 0.08);
    EXPECT_NEAR(area_value(t, 1, "start_up_dip"), point < 2 ? 2.5 : 7.5, 0.08);
    EXPECT_NEAR(area_value(t, 2, "start_along_strike"), point % 2 == 0 ? 3.0 : 9.0, 0.08);
    // The table is copied next to the variations, so its name needs no path, unlike the record
    // file, which stays where it was.
    EXPECT_EQ(t["sites"].value<std::string>(), "two-sites.csv");
    EXPECT_EQ(t["site"][0]["record"]["file"].value<std::string>(), "../../base/obs/fort.2");
    EXPECT_EQ(t["site"][0]["name"].value<std::string>(), "Ünïcode");
    // The base's directory = "results" is dropped, while report in the same table survives.
    EXPECT_FALSE(t["output"]["directory"]);
    EXPECT_EQ(t["output"]["report"].value<bool>(), false);
    // The comment after a replaced value keeps its column.
    const std::size_t line =
        vs[k].text.find("start_longitude = " + value_of(vs[k], "area1_start_longitude") + " ");
    ASSERT_NE(line, std::string::npos);
    // The blanks before the comment make up for the length of the number: 135.013 is one character
    // longer than 135.04 and leaves two blanks instead of three.
    EXPECT_EQ(vs[k].text.find("# HLON", line) - line,
              std::string("start_longitude = 135.04   ").size());
  }
  // One rupture velocity plus five start columns for each of the two areas: 1 + 2 * 5.
  EXPECT_EQ(vs[0].values.size(), 11u);
  // The shared copy of the station table: file names moved, numbers and the rest kept.
  ASSERT_EQ(result.files.size(), 1u);
  EXPECT_EQ(result.files[0].first, "two-sites.csv");
  // Paths relative to base/ are moved, /abs/b.sac and the numeric amplifications are not, and the
  // quoting and the mixed line ends come through byte for byte.
  EXPECT_EQ(result.files[0].second,
            "# sites\r\nname,longitude,latitude,record,record_index,amplification\r\n"
            "A,135.0,35.0,../../base/obs/a.sac,1,2.5\n"
            "\"B, west\",135.1,35.1,/abs/b.sac,1,../../base/amp/b.csv\n"
            "C,135.2,35.2,\"../../base/obs/c \"\"q\"\".sac\",,1.0\n");
}

// Random draws: reproducible from the seed, inside the ranges, only the chosen
// area touched.
TEST(Vary, RandomDrawsRepeatForASeed) {
  Fixture f;
  f.options.start_random = true;
  f.options.draws = 20;
  // A count of 0 means no grid: values are drawn between 0.8 and 1.2.
  f.options.rise_time = ValueRange{800, 1200, 0};
  f.options.areas = {2};
  f.options.seed = 99;
  const std::vector<Variation> a = make_variations(f.options).variations;
  const std::vector<Variation> b = make_variations(f.options).variations;
  f.options.seed = 100;
  const std::vector<Variation> c = make_variations(f.options).variations;
  ASSERT_EQ(a.size(), 20u);
  std::set<std::string> rise_times;
  bool differs = false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k].text, b[k].text);
    // One differing variation is enough, since two seeds may agree on a single draw.
    differs |= a[k].text != c[k].text;
    const toml::table t = toml::parse(a[k].text);
    const double tau = area_value(t, 2, "rise_time");
    EXPECT_GE(tau, 0.8);
    EXPECT_LE(tau, 1.2);
    // The drawn value must lie on the thousandths grid, or the round trip through an integer would
    // change it.
    EXPECT_EQ(from_thousandths(to_thousandths(tau)), tau);
    rise_times.insert(value_of(a[k], "rise_time"));
    // Area 2 is 12 long and 8 wide; the limits are widened by the same 0.08 as in the grid test.
    EXPECT_GE(area_value(t, 2, "start_along_strike"), -0.08);
    EXPECT_LE(area_value(t, 2, "start_along_strike"), 12.08);
    EXPECT_LE(area_value(t, 2, "start_up_dip"), 8.08);
    // Area 1 was not chosen, so it keeps the base's values exactly.
    EXPECT_EQ(area_value(t, 1, "start_longitude"), 135.04);
    EXPECT_EQ(area_value(t, 1, "rise_time"), 1.0);
  }
  EXPECT_TRUE(differs);
  // The range holds 401 possible values, so 20 draws with ten or fewer distinct ones would point
  // to a stuck generator.
  EXPECT_GT(rise_times.size(), 10u);
}

// --arithmetic in every variation, whether the base's [output] has the key, lacks it or
// is not there at all; the rest of [output] as it was.
TEST(Vary, ArithmeticIsSetInEveryVariation) {
  const std::string base = test_support::two_area_scenario();
  const std::string output = "[output]\ndirectory = \"results\"\nreport = false\n";
  // The two other texts are cut and spliced at this block, so the test stops here if the shared
  // scenario no longer contains it.
  ASSERT_NE(base.find(output), std::string::npos);
  const std::string without_output = base.substr(0, base.find(output));
  std::string with_key = base;
  with_key.replace(with_key.find(output), output.size(), output + "arithmetic = \"exact\"\n");
  const std::string texts[] = {base, without_output, with_key};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& text = texts[i];
    Fixture f;
    // Overwrites the scenario the fixture has just written, in a fresh directory for each text.
    write_file(f.tmp.path() / "base" / "two.toml", text);
    f.options.rise_time = ValueRange{800, 1200, 2};
    f.options.arithmetic = "fast";
    SCOPED_TRACE(i);
    const std::vector<Variation> vs = make_variations(f.options).variations;
    ASSERT_EQ(vs.size(), 2u);
    for (const Variation& v : vs) {
      const toml::table t = toml::parse(v.text);
      EXPECT_EQ(t["output"]["arithmetic"].value<std::string>(), "fast") << v.text;
      // The second text has no [output], so it has no report setting to preserve.
      if (i != 1) {
        EXPECT_EQ(t["output"]["report"].value<bool>(), false);
      }
    }
  }
}

// Follows one output directory through a first run, a rerun and a refusal, then tries a directory
// that velmo vary never wrote to. Both refusals must leave the contents as they were.
TEST(Vary, CommandWritesFilesAndRefusesAForeignDirectory) {
  Fixture f;
  const std::vector<std::string> args = {f.options.scenario, "-o", f.options.out, "--rise-time",
                                         "0.5:1.5:5"};
  auto vary = [](const std::vector<std::string>& a) {
    return test_support::run_quietly([&] { return vary_main(a); });
  };
  ASSERT_EQ(vary(args).status, 0);
  const std::string csv = read_file(f.tmp.path() / "runs/vary/variations.csv");
  // 0.5 to 1.5 in 5 values is a step of 0.25. The whole table is compared, so the header, the
  // order and the form 1.0 are fixed too.
  EXPECT_EQ(csv,
            "file,rise_time\ntwo-001.toml,0.5\ntwo-002.toml,0.75\ntwo-003.toml,1.0\n"
            "two-004.toml,1.25\ntwo-005.toml,1.5\n");
  // The line end in the search text keeps a longer number such as 1.55 from matching.
  EXPECT_NE(read_file(f.tmp.path() / "runs/vary/two-005.toml").find("rise_time = 1.5\n"),
            std::string::npos);
  ASSERT_EQ(vary(args).status, 0);  // its own previous output is replaced
  // A file of the user's put into it since: refused, naming the file.
  write_file(f.tmp.path() / "runs/vary/notes.txt", "mine");
  const test_support::CommandResult kept = vary(args);
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err, "velmo vary: " + f.options.out +
                          ": holds notes.txt, which velmo vary did not write; nothing written\n");
  EXPECT_EQ(read_file(f.tmp.path() / "runs/vary/notes.txt"), "mine");
  // The old table is still there, so the refusal came before anything was removed.
  EXPECT_EQ(read_file(f.tmp.path() / "runs/vary/variations.csv"), csv);
  write_file(f.tmp.path() / "mine/notes.txt", "keep");
  std::vector<std::string> other = args;
  // Element 2 is the value after -o; the rest of the command stays the same.
  other[2] = f.tmp / "mine";
  const test_support::CommandResult refused = vary(other);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "velmo vary: " + other[2] +
                ": exists and is not an output of velmo vary (no .velmo-vary in it); nothing written\n");
  EXPECT_EQ(read_file(f.tmp.path() / "mine/notes.txt"), "keep");
  EXPECT_FALSE(std::filesystem::exists(f.tmp.path() / "mine/variations.csv"));
}

TEST(Vary, BadOptionsAndScenariosAreRefused) {
  Fixture f;
  write_file(f.tmp.path() / "base/no_width.toml", "[[area]]\nstart_longitude = 1.0\n");
  // The 1,1 grid puts the start at the centre, 5.0 along strike instead of 1.0. Strike 90 points
  // east, so at the equator those 4 km add about 0.036 degrees to 9999.99, and the result above
  // 10000 no longer fits a field of eight columns with three decimals.
  write_file(f.tmp.path() / "base/far.toml",
             "[[area]]\nstart_longitude = 9999.99\nstart_latitude = 0.0\nstart_depth = 5.0\n"
             "length = 10.0\nwidth = 5.0\nstart_along_strike = 1.0\nstart_up_dip = 1.0\n"
             "strike = 90.0\ndip = 90.0\n");
  const std::string base = f.options.scenario, out = f.options.out;
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{base, "-o", out}, "nothing to vary"},
      {{base}, "--out is required"},
      {{base, "-o", out, "--start-grid", "2"}, "NX,NY"},
      {{base, "-o", out, "--start-grid", "2,2", "--start-random", "3"}, "give one of them"},
      {{base, "-o", out, "--rupture-velocity", "3:2"}, "LO must not exceed HI"},
      {{base, "-o", out, "--rupture-velocity", "2.0001:3"}, "at most 3 decimals"},
      {{base, "-o", out, "--rise-time", "1:2"}, "--draws"},
      {{base, "-o", out, "--start-random", "3", "--draws", "4"}, "disagree"},
      {{base, "-o", out, "--start-random", "3", "--areas", "3"}, "the scenario has 2 areas"},
      {{base, "-o", out, "--bogus"}, "not expected: --bogus"},
      {{f.tmp / "base/no_width.toml", "-o", out, "--start-random", "1"},
       "no_width.toml:1: area[1]: start_latitude missing"},
      {{f.tmp / "base/far.toml", "-o", out, "--start-grid", "1,1"}, "start_longitude = 10000.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Parsing and building share one call, so a case passes whichever of the two stages raises the
    // error.
    test_support::expect_batch_error([&] { make_variations(parse_vary_options(c.args).value()); },
                                     c.message);
  }
  // All cases that name an output use this same path, so a directory left behind by any of them
  // would show here.
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace velmo
