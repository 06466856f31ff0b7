// velmo sites grid and velmo amplification as commands: the station table written (its
// columns, every point once, each Vs30 the nearest row's), and their refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "sites/commands.h"
#include "tool/command_main.h"
#include "tool/csv_rows.h"
#include "tool/place_distance.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// A fresh directory for one test, deleted with its contents when the object goes out of scope,
// also after a failed ASSERT.
struct Scratch {
  fs::path dir;
  Scratch() {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string
    // and not a literal.
    std::string t = (fs::temp_directory_path() / "velmo-sites-XXXXXX").string();
    dir = ::mkdtemp(t.data());
  }
  ~Scratch() { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// Runs a command body through command_main and returns its exit status, keeping its output off the
// test log. Tests that look at the message pass err; otherwise the text is dropped.
int quietly(const std::function<int()>& f, std::string* err = nullptr) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = command_main("velmo sites", f);
  // The captured output is not needed, but the call ends the capture; gtest allows one capture of
  // a stream at a time, so the next call would abort without it.
  testing::internal::GetCapturedStdout();
  const std::string e = testing::internal::GetCapturedStderr();
  if (err) *err = e;
  return status;
}

// The two Vs30 rows sit at opposite corners of the box, so both values are expected in the grid,
// split by distance.
TEST(SitesGridCommand, WritesEveryPointOnceWithItsNearestVs30) {
  Scratch s;
  s.write("vs30.csv", "longitude,latitude,vs30\n139.0,35.0,250\n139.2,35.1,700\n");
  ASSERT_EQ(quietly([&] {
              return sites_main({"grid", "--bbox", "139.0,35.0,139.2,35.1", "--spacing", "2",
                                 "--vs30", s.path("vs30.csv"), "--max-km", "15", "-o",
                                 s.path("grid.csv")});
            }),
            0);
  const std::vector<CsvRow> rows = csv_rows(s.path("grid.csv"), s.read("grid.csv"), ',');
  ASSERT_GT(rows.size(), 2u);
  const std::vector<std::string>& head = rows[0].fields;
  // A name not in the header gives head.size(), which is past the end of a row; the assertion
  // below stops the test before such an index is used for amplification_vs30.
  auto col = [&](const char* name) {
    return static_cast<std::size_t>(std::find(head.begin(), head.end(), name) - head.begin());
  };
  ASSERT_LT(col("amplification_vs30"), head.size());
  std::set<std::string> names;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& f = rows[i].fields;
    names.insert(f[col("name")]);
    EXPECT_EQ(f[col("phase_from")], "nearest");
    EXPECT_EQ(f[col("phase_from_max_km")], "15");
    const double lon = std::stod(f[col("longitude")]), lat = std::stod(f[col("latitude")]);
    // The nearest row is worked out again for each point, independently of the command. The fields
    // are compared as text, so 250 must not be written as 250.0.
    const bool first = surface_km_apart(lon, lat, 139.0, 35.0) < surface_km_apart(lon, lat, 139.2, 35.1);
    EXPECT_EQ(f[col("amplification_vs30")], first ? "250" : "700") << lon << " " << lat;
    EXPECT_EQ(f[col("vs30")], f[col("amplification_vs30")]);
  }
  // The header is the one row without a point; a repeated name would make the set smaller.
  EXPECT_EQ(names.size(), rows.size() - 1);
}

TEST(SitesGridCommand, RefusesBadInputAndWritesNothing) {
  Scratch s;
  s.write("vs30.csv", "longitude,latitude,vs30\n139.0,35.0,250\n139.2,35.1,90\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"grid", "--bbox", "139.0,35.0,139.2", "--spacing", "2"}, "--bbox: expected"},
      {{"grid", "--bbox", "139.2,35.0,139.0,35.1", "--spacing", "2"}, "LON1 < LON2"},
      {{"grid", "--around", "139,35", "--spacing", "2"}, "--around needs --radius"},
      {{"grid", "--bbox", "139.0,35.0,139.2,35.1", "--spacing", "2", "--vs30", s.path("vs30.csv")},
       "vs30.csv:3: vs30: the generic profiles are made for a Vs30 from 150"},
      {{"grid", "--bbox", "139.0,35.0,139.2,35.1", "--spacing", "2", "--vs30", "100"}, "--vs30"},
  };
  // Taken by copy, because the output option is appended to the arguments while the table of cases
  // is const.
  for (auto [args, words] : cases) {
    args.insert(args.end(), {"-o", s.path("out.csv")});
    std::string err;
    EXPECT_EQ(quietly([&] { return sites_main(args); }, &err), 1) << words;
    EXPECT_NE(err.find(words), std::string::npos) << err;
    // A refusal must not leave an empty or partial table behind.
    EXPECT_FALSE(fs::exists(s.path("out.csv")));
  }
}

TEST(AmplificationCommand, WritesTheTableAndRefusesABadProfileByLine) {
  Scratch s;
  s.write("p.csv", "20,200,1.8,0.05\n,800,2.2,0\n");
  ASSERT_EQ(quietly([&] { return amplification_main({s.path("p.csv"), "-o", s.path("t.csv")}); }), 0);
  const std::string table = s.read("t.csv");
  // The first row is at 0 Hz, where the factor is exactly 1 and is written as a bare 1.
  EXPECT_EQ(table.rfind("frequency_hz,amplification\n0,1\n", 0), 0u);
  // One header line and 16385 frequency rows, each ended by a newline.
  EXPECT_EQ(static_cast<int>(std::count(table.begin(), table.end(), '\n')), 16386);
  // A thickness of 0 is not the same as an empty one: empty marks the half-space, 0 is a layer
  // without extent and is refused at its line.
  s.write("bad.csv", "20,200,1.8,0.05\n0,300,1.9,0.01\n,800,2.2,0\n");
  std::string err;
  EXPECT_EQ(quietly([&] { return amplification_main({s.path("bad.csv"), "-o", s.path("u.csv")}); }, &err), 1);
  EXPECT_NE(err.find("bad.csv:2: thickness_m"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(s.path("u.csv")));
  // The output path is the profile itself. The command has to fail before opening it for writing,
  // or it would destroy its own input; the next check compares the contents.
  EXPECT_EQ(quietly([&] { return amplification_main({s.path("p.csv"), "-o", s.path("p.csv")}); }), 1);
  EXPECT_EQ(s.read("p.csv"), "20,200,1.8,0.05\n,800,2.2,0\n");
}

// A table the user has (and may have edited) is replaced only with --force.
TEST(SitesCommands, AnExistingOutputIsKeptWithoutForce) {
  Scratch s;
  s.write("p.csv", "20,200,1.8,0.05\n,800,2.2,0\n");
  // The order matters: index 0 is run by sites_main, index 1 by amplification_main, and both write
  // to the same path.
  const std::vector<std::vector<std::string>> commands = {
      {"grid", "--bbox", "139.0,35.0,139.1,35.1", "--spacing", "5", "-o", s.path("mine.csv")},
      {s.path("p.csv"), "-o", s.path("mine.csv")}};
  for (std::size_t k = 0; k < commands.size(); ++k) {
    SCOPED_TRACE(k);
    // Written anew on each pass, since the forced run of the pass before has replaced it.
    s.write("mine.csv", "my notes\n");
    auto run = [&](std::vector<std::string> args) {
      return quietly([&] { return k == 0 ? sites_main(args) : amplification_main(args); }, nullptr);
    };
    std::string err;
    EXPECT_EQ(quietly([&] { return k == 0 ? sites_main(commands[k]) : amplification_main(commands[k]); },
                      &err),
              1);
    EXPECT_NE(err.find("mine.csv: exists; give --force to replace it"), std::string::npos) << err;
    EXPECT_EQ(s.read("mine.csv"), "my notes\n");
    // Same arguments plus --force, so the flag alone accounts for the change from refusal to
    // success.
    std::vector<std::string> forced = commands[k];
    forced.push_back("--force");
    EXPECT_EQ(run(forced), 0);
    EXPECT_NE(s.read("mine.csv"), "my notes\n");
  }
}

}  // namespace
}  // namespace velmo
