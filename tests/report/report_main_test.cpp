/*
 * Runs the report program on small synthetic records and checks its exit status, its two output
 * streams and the files it leaves. Most tests call run_velmo_report in this process through run(),
 * with string streams for stdout and stderr; those that depend on a real standard output or on the
 * program's name start the built binaries instead. Records are sines, so peaks and spectral values
 * have closed forms to compare with. Tests with several cases share one temporary directory, and
 * the loops clear what an earlier case left wherever it would change the next result.
 */
#include "report/report_main.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/report/report_fixture.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using testing_fixture::FixtureRecord;
using testing_fixture::TempDir;

struct Outcome {
  int status;
  std::string out, err;
};

// Runs the program in this process; args holds only the arguments, without a program name in
// front.
Outcome run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = run_velmo_report(args, out, err);
  return {status, out.str(), err.str()};
}

using Csv = std::vector<std::map<std::string, std::string>>;

// A numeric field of a CSV row (NaN when empty or absent).
double number(const std::map<std::string, std::string>& row, const std::string& column) {
  const auto it = row.find(column);
  // NaN makes a missing value fail: EXPECT_NEAR is false for NaN whatever the tolerance, where a
  // default of 0 could pass for a result.
  return it == row.end() || it->second.empty() ? std::nan("") : std::stod(it->second);
}

// The entries of a directory, sorted (to see that nothing was left behind).
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // directory_iterator gives names in no fixed order, so they are sorted before lists are
  // compared.
  std::sort(out.begin(), out.end());
  return out;
}

class ReportMain : public ::testing::Test {
 protected:
  TempDir dir;
  std::string outfile = dir / "run.out";
  void SetUp() override {
    // Two velmo records: 100 cm/s² at 1 s, 40 cm/s² at 0.2 s.
    testing_fixture::write_output_file(
        outfile, {{"SITE A", testing_fixture::sine_wave(100.0, 1.0, DT, 32768)},
                  {"SITE B", testing_fixture::sine_wave(40.0, 0.2, DT, 32768)}});
  }
};

// The default report: OUTFILE.report, the path of its index.html on stdout, one
// summary row per record with the closed-form peaks.
TEST_F(ReportMain, WritesTheReportBesideTheFile) {
  const Outcome r = run({outfile});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const fs::path report = outfile + ".report";
  // The path is printed in absolute form with one line end and nothing else.
  EXPECT_EQ(r.out, (fs::absolute(report) / "index.html").string() + "\n");
  EXPECT_TRUE(fs::is_regular_file(report / "index.html"));
  EXPECT_TRUE(fs::is_regular_file(report / "figures" / "record02_psa.svg"));
  EXPECT_TRUE(fs::is_regular_file(report / "figures" / "all_psa.svg"));
  const Csv rows = testing_fixture::read_csv((report / "summary.csv").string());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("record"), "1");
  EXPECT_EQ(rows[0].at("title"), "SITE A");
  EXPECT_EQ(rows[0].at("measure"), "record");
  // read_csv adds "#fields" only when a row's field count differs from the header's, so its
  // absence shows that the row is aligned with its columns.
  EXPECT_EQ(rows[0].count("#fields"), 0u);
  EXPECT_NEAR(number(rows[0], "pga_cm_s2"), 100.0, 1e-3);  // sampled at 0.01 s (to 6 digits)
  EXPECT_NEAR(number(rows[1], "pga_cm_s2"), 40.0, 1e-3);
  // PGV = AT/2π, less the trapezoidal rule's 0.03 % at 100 samples a cycle.
  EXPECT_NEAR(number(rows[0], "pgv_cm_s"), 100.0 / (2.0 * std::numbers::pi), 0.02);
  // PSA at the sine's own period: A/(2ζ) = 1000 cm/s² at 5 % damping.
  EXPECT_NEAR(number(rows[0], "psa_1s_cm_s2"), 1000.0, 5.0);
  // The default periods are the models set; 0.01 to 0.03 s have fewer than 4 samples.
  EXPECT_TRUE(rows[0].count("psa_0.075s_cm_s2") && rows[0].count("psa_10s_cm_s2"));
  // At 0.01 s sampling, 0.03 s holds 3 samples and the next period listed must hold at least 4.
  // The unresolved periods share one field, separated by blanks.
  EXPECT_EQ(rows[0].at("unresolved_periods_s"), "0.01 0.02 0.03");
  // Only the input and the report may remain; a temporary file or directory left beside them would
  // show up here.
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"run.out", "run.out.report"}));
}

TEST_F(ReportMain, SitesAndDampingOptions) {
  // Uses both spellings of an option value, after a blank and after an equals sign.
  const Outcome r = run({outfile, "--sites", "2", "--damping=2", "--out", dir / "two"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Csv rows = testing_fixture::read_csv(dir / "two/summary.csv");
  ASSERT_EQ(rows.size(), 1u);
  // A selected record keeps its number in the file: the only row is record 2, not 1, and the
  // figure names below follow the same number.
  EXPECT_EQ(rows[0].at("record"), "2");
  EXPECT_EQ(number(rows[0], "damping_pct"), 2.0);
  EXPECT_NEAR(number(rows[0], "psa_0.2s_cm_s2"), 40.0 / (2.0 * 0.02), 10.0);  // 1000 cm/s²
  EXPECT_FALSE(fs::exists(dir / "two/figures/record01_acceleration.svg"));
  EXPECT_TRUE(fs::exists(dir / "two/figures/record02_acceleration.svg"));
}

// Bad input: one line naming file and line, status 1, and no report at all.
TEST_F(ReportMain, BadInputLeavesNoReport) {
  std::string text = testing_fixture::read_file(outfile);
  const std::size_t line10 = [&] {
    std::size_t at = 0;
    for (int i = 0; i < 9; ++i) at = text.find('\n', at) + 1;
    return at;
  }();
  // Offset 20 is column 21, inside the second 15-column sample (columns 16-30). Three bytes
  // replace three, so no other column or line moves.
  text.replace(line10 + 20, 3, "x.y");
  testing_fixture::write_file(outfile, text);
  const Outcome r = run({outfile});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(r.err.rfind("velmo-report: " + outfile + ":10: record 1: sample does not convert", 0),
            0u)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"run.out"}));
}

// Everything under a directory, links not followed: relative path → content
// (files), "<dir>" or "-> TARGET" (links).
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  // The recursive iterator does not enter links to directories by default, so a link appears as
  // one entry and its target is listed only where it lies under root itself.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = it->path().lexically_relative(root).generic_string();
    // The link test has to come first, because is_directory follows links and would report a link
    // to a directory as a plain directory.
    if (it->is_symlink())
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      out[rel] = "<dir>";
    else
      out[rel] = testing_fixture::read_file(it->path().string());
  }
  return out;
}

// --out targets: what is replaced, and what is refused with one line naming the
// directory and left exactly as it was (and the link's target too).
TEST_F(ReportMain, OutReplacesOnlyAnUnchangedMarkedReport) {
  // One kind of target for --out. The refusal is the text that follows the target's name in the
  // message, and it is compared in full.
  struct Case {
    const char* name;
    std::function<std::string()> prepare;  // makes the target, returns the --out value
    const char* refusal;                   // empty: the report is written there
  };
  const std::string target = dir / "site";
  const auto previous_report = [&] {
    const Outcome r = run({outfile, "--out", target});
    EXPECT_EQ(r.status, 0) << r.err;
  };
  // A previous report, then `file` in it written with `text` (added or changed).
  const auto report_with = [&](std::string file, std::string text) {
    // file and text are captured by value because the returned lambda runs long after this call
    // has ended; target and previous_report belong to the test and outlive it.
    return [&, file, text] {
      previous_report();
      testing_fixture::write_file(target + "/" + file, text);
      return target;
    };
  };
  // The first three targets may be written: none, an empty directory, and a report exactly as the
  // program left it. Any added or edited file makes the program refuse the whole directory and
  // name that file. A link is refused even when it leads to a marked report. In the last case
  // --out ends in a slash, which would make the system look through the link, and the message
  // names the target without the slash.
  const Case cases[] = {
      {"missing directory", [&] { return target; }, ""},
      {"empty directory",
       [&] {
         fs::create_directory(target);
         return target;
       },
       ""},
      {"marked previous report",
       [&] {
         previous_report();
         return target;
       },
       ""},
      {"marked report with a foreign file", report_with("figures/notes.txt", "keep"),
       ": holds figures/notes.txt, which velmo-report did not write; nothing written"},
      {"marked report with an edited file", report_with("index.html", "<html>my edits</html>"),
       ": holds index.html, changed since velmo-report wrote it; nothing written"},
      {"unmarked directory with index.html",
       [&] {
         fs::create_directory(target);
         testing_fixture::write_file(target + "/index.html", "<html>");
         testing_fixture::write_file(target + "/notes.txt", "keep");
         return target;
       },
       ": exists and is not an output of velmo-report (no .velmo-report in it); "
       "nothing written"},
      {"regular file",
       [&] {
         testing_fixture::write_file(target, "keep");
         return target;
       },
       ": exists and is not a directory; nothing written"},
      {"symbolic link to a marked report",
       [&] {
         const Outcome r = run({outfile, "--out", dir / "real"});
         EXPECT_EQ(r.status, 0) << r.err;
         // The link text "real" is relative, so it resolves beside the link, inside the test's
         // directory.
         fs::create_directory_symlink("real", target);
         return target;
       },
       ": is a symbolic link; nothing written"},
      {"symbolic link given with a slash",
       [&] {
         fs::create_directory(dir / "real");
         fs::create_directory_symlink("real", target);
         return target + "/";
       },
       ": is a symbolic link; nothing written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Both names are cleared because some cases create "real" as well. remove_all on a link
    // removes the link and not what it leads to.
    for (const char* name : {"site", "real"}) fs::remove_all(dir.path() / name, ec);
    const std::string out = c.prepare();
    // Taken after prepare, since the case's own files belong to the state that must not change. It
    // covers the whole directory, and with it the input and a link's target.
    const auto before = snapshot(dir.path());
    // Records 1 only, so that a replaced report differs from the previous one.
    const Outcome r = run({outfile, "--out", out, "--sites", "1"});
    if (*c.refusal == '\0') {
      ASSERT_EQ(r.status, 0) << r.err;
      const auto report = snapshot(target);
      // The previous report had figures for record 2. Their absence shows that the directory was
      // replaced, not written over file by file.
      EXPECT_EQ(report.count("figures/record02_psa.svg"), 0u);
      EXPECT_EQ(report.count("figures/record01_psa.svg"), 1u);
      const std::string marker = testing_fixture::read_file(target + "/.velmo-report");
      EXPECT_EQ(
          marker.rfind(
              "velmo-report report directory\ninput: " + fs::absolute(outfile).string() + "\n", 0),
          0u)
          << marker;
      // Every file of the report is listed in its marker, and nothing else is there.
      for (const auto& [name, content] : report) {
        if (content != "<dir>" && name != ".velmo-report") {
          // The blank before the name and the line end after it make the match a whole name, so
          // one that is only the tail of another does not count. The marker is exempt from listing
          // itself.
          EXPECT_NE(marker.find(" " + name + "\n"), std::string::npos) << name;
        }
      }
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "velmo-report: " + target + c.refusal + "\n");
      EXPECT_EQ(r.out, "");
      // Compares names, contents and link targets, so a refused run may neither add, remove nor
      // alter anything, in the linked directory too.
      EXPECT_EQ(snapshot(dir.path()), before);
    }
  }
}

// The program's one line of output on a device that is full and on a pipe
// nobody reads: a diagnostic naming standard output, status 2, the report whole.
TEST_F(ReportMain, StandardOutputThatCannotBeWrittenIsAFailure) {
  // `error` is the system's text for the failed write: ENOSPC from the full device, EPIPE from the
  // pipe.
  struct Case {
    const char* name;
    bool pipe;
    const char* error;
  };
  for (const Case c : {Case{"/dev/full", false, "No space left on device"},
                       Case{"closed pipe", true, "Broken pipe"}}) {
    SCOPED_TRACE(c.name);
    int fd = -1;
    if (c.pipe) {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      ::close(ends[0]);
      // The reading end was closed before the child starts, so its first write to the pipe must
      // fail; with the end still open, the one short line would fit the pipe's buffer and succeed.
      fd = ends[1];
    } else {
      fd = ::open("/dev/full", O_WRONLY);
      ASSERT_GE(fd, 0);
    }
    const std::string report = dir / "rep";
    const std::string err_file = dir / "err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the full device or broken pipe becomes standard output, and standard error
    // goes to a file that is read once the child has ended.
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawnattr_t attr;  // the child starts with SIGPIPE's default action
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // The set of signals above has no effect without this flag. With SIGPIPE at its default, the
    // write would kill a program that does not deal with the signal, whatever the test runner's
    // own setting is.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> args = {VELMO_REPORT_BINARY, outfile, "--out", report};
    // posix_spawn wants an array of mutable pointers ended by a null pointer. They point into the
    // strings of args, which must therefore stay unchanged and alive until the call.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so 0 is success.
    ASSERT_EQ(::posix_spawn(&pid, VELMO_REPORT_BINARY, &actions, &attr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fd);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child ended by SIGPIPE would stop the test here, before its exit status is read.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // Status 2 sets a failed output apart from refused input and usage errors, which end with 1.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(testing_fixture::read_file(err_file),
              std::string("velmo-report: standard output: ") + c.error + "\n");
    // Only the printed line was lost: the report has both records. Its directory is kept between
    // the two cases, so the second run replaces the first one's marked report.
    EXPECT_EQ(testing_fixture::read_csv(report + "/summary.csv").size(), 2u);
    EXPECT_TRUE(fs::is_regular_file(report + "/index.html"));
  }
}

// Four records of two sites, 4096 samples: site 1 two equal components in phase,
// site 2 a component and a zero one; `scale` multiplies every sample.
void write_pairs(const std::string& path, double scale) {
  // Scaling every sample by the same factor scales peaks and spectra by it too, which the residual
  // test relies on.
  const auto wave = [&](double a, double period) {
    std::vector<double> w = testing_fixture::sine_wave(a, period, DT, 4096);
    for (double& v : w) v *= scale;
    return w;
  };
  testing_fixture::write_output_file(path, {{"ONE H1", wave(100.0, 1.0)},
                                            {"ONE H2", wave(100.0, 1.0)},
                                            {"TWO H1", wave(50.0, 0.3)},
                                            {"TWO H2", std::vector<double>(4096, 0.0)}});
}

// The two sites claim 2 + 2 components, matching the four records of write_pairs in order.
// "records" ties the description to pairs.dat; a run.json that names another file is passed over.
const char* const kRunJson = R"({"program": "velmo", "status": "finished",
  "records": "pairs.dat",
  "sites": [
    {"name": "ALPHA", "longitude": 140.25, "latitude": 35.5, "distance_km": 12.5,
     "pga_cm_s2": 1.0, "components": 2},
    {"name": "BETA", "longitude": 141, "latitude": 36, "distance_km": 40, "components": 2}]}
)";

// The median over 0–179° of |cos θ|.
double median_abs_cos() {
  std::vector<double> c;
  for (int t = 0; t < 180; ++t) c.push_back(std::fabs(std::cos(t * std::numbers::pi / 180.0)));
  std::sort(c.begin(), c.end());
  // With 180 values the median is the mean of the 90th and 91st. Both are cos 45° (from 45° and
  // 135°), so the result is about 0.7071. When one component is zero, the pair turned by θ is the
  // other times cos θ, which makes this the ratio of RotD50 to that component's peak.
  return 0.5 * (c[89] + c[90]);
}

// A run.json beside the file makes pairs of its sites' two components and gives
// their names, places and distances; each pair gets RotD50, RotD100 and the
// geometric mean rows, its figures and its effective amplitude in fas.csv.
TEST_F(ReportMain, PairsFromRunJsonWithSiteInformation) {
  const std::string file = dir / "pairs.dat";
  write_pairs(file, 1.0);
  testing_fixture::write_file(dir / "run.json", kRunJson);
  const Outcome r = run({file, "--out", dir / "rep"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Csv rows = testing_fixture::read_csv(dir / "rep/summary.csv");
  // Each site gives five rows: its two records, then RotD50, RotD100 and the geometric mean.
  ASSERT_EQ(rows.size(), 10u);
  std::vector<std::string> shape;
  for (const auto& row : rows)
    shape.push_back(row.at("record") + " " + row.at("site") + " " + row.at("component") + " " +
                    row.at("measure"));
  // The double blank in the pair rows comes from their empty component field.
  EXPECT_EQ(shape, (std::vector<std::string>{"1 1 1 record", "2 1 2 record", "1+2 1  rotd50",
                                             "1+2 1  rotd100", "1+2 1  geomean", "3 2 1 record",
                                             "4 2 2 record", "3+4 2  rotd50", "3+4 2  rotd100",
                                             "3+4 2  geomean"}));
  EXPECT_EQ(rows[3].at("site_name"), "ALPHA");
  EXPECT_EQ(number(rows[0], "longitude"), 140.25);
  // Row 7 is the RotD50 row of records 3+4, so a pair's row carries the site's information as a
  // record's row does.
  EXPECT_EQ(number(rows[7], "distance_km"), 40.0);
  for (const char* t : {"psa_0.3s_cm_s2", "psa_1s_cm_s2", "psa_3s_cm_s2"}) {
    SCOPED_TRACE(t);
    // Rows 0 and 5 are the first components of the two sites, and the pairs' values are expected
    // as multiples of them. For two equal components in phase, the sum turned by θ is a(cos θ +
    // sin θ), which peaks at 45° with √2 times a.
    const double one = number(rows[0], t), two = number(rows[5], t);
    EXPECT_NEAR(number(rows[3], t), std::sqrt(2.0) * one, 1e-5 * one);    // in phase
    EXPECT_NEAR(number(rows[4], t), one, 1e-5 * one);                     // geometric mean
    EXPECT_NEAR(number(rows[8], t), two, 1e-5 * two);                     // the other is zero
    EXPECT_NEAR(number(rows[7], t), median_abs_cos() * two, 1e-5 * two);  // RotD50
  }
  EXPECT_NEAR(number(rows[7], "pga_cm_s2"), median_abs_cos() * number(rows[5], "pga_cm_s2"), 1e-4);
  // Displacement is left empty for a pair, which number() reads as NaN.
  EXPECT_TRUE(std::isnan(number(rows[7], "pgd_cm")));
  EXPECT_TRUE(std::isnan(number(rows[8], "pga_cm_s2")));  // RotD50 only for PGA and PGV
  for (const char* f : {"site01_rotd.svg", "site02_eas.svg", "record04_psa.svg"})
    EXPECT_TRUE(fs::is_regular_file(dir / (std::string("rep/figures/") + f))) << f;
  const Csv fas = testing_fixture::read_csv(dir / "rep/fas.csv");
  ASSERT_GT(fas.size(), 100u);
  int compared = 0;
  for (const auto& row : fas) {
    ASSERT_EQ(row.count("#fields"), 0u);
    const double a = number(row, "record_1_cm_s"), e = number(row, "eas_1_2_cm_s");
    if (std::isnan(a)) continue;  // below the frequency step
    EXPECT_NEAR(e, a, 1e-5 * a);  // equal components: the effective amplitude is theirs
    // The effective amplitude is the root of the mean of the two squares: a for equal components,
    // and a/√2 when one of them is zero.
    EXPECT_NEAR(number(row, "eas_3_4_cm_s"), number(row, "record_3_cm_s") / std::sqrt(2.0),
                2e-5 * number(row, "record_3_cm_s"));
    ++compared;
  }
  // Guards against a loop that skipped every row: the rows without a value for record 1 are not
  // counted.
  EXPECT_GT(compared, 100);
  const std::string html = testing_fixture::read_file(dir / "rep/index.html");
  for (const char* text : {"ALPHA", "RotD50", "RotD100", "geometric mean", "12.50"})
    EXPECT_NE(html.find(text), std::string::npos) << text;
}

// Where the grouping and the site information come from, and their errors.
TEST_F(ReportMain, SiteSources) {
  const std::string file = dir / "pairs.dat";
  write_pairs(file, 1.0);
  // Either error is set, and the run must fail with a message starting so, or site_names gives the
  // site name of every summary row in order.
  struct Case {
    const char* name;
    std::string run_json;  // empty: none
    std::string stations;  // empty: no --stations
    std::vector<std::string> options;
    std::string error;                    // empty: success
    std::vector<std::string> site_names;  // of the rows, when it succeeds
  };
  const std::string run_json = dir / "run.json";
  const std::string stations = dir / "stations.csv";
  // Paired records give 5 rows a site and single ones 1 each, so four records make 10 names or 4.
  // In the stopped run, P takes records 1-2, Q takes 3 and R only the first of its two, so P has 5
  // rows, Q and R one each and S none. The finished run claims 2 + 2 + 1 = 5 records against 4 and
  // is refused. The blank line in the stations list is skipped, and a quoted line break is shown
  // escaped so that the message stays on one line.
  const std::vector<Case> cases = {
      {"--pairs alone", "", "", {"--pairs"}, "", {"", "", "", "", "", "", "", "", "", ""}},
      {"run.json of another file",
       R"({"records": "other.dat", "sites": [{"name": "X", "components": 2}]})",
       "",
       {},
       "",
       {"", "", "", ""}},
      {"stations with pairs",
       "",
       "name,lon,lat\nN1, 140, 35, 7.5\n\nN2,141,36\n",
       {"--pairs"},
       "",
       {"N1", "N1", "N1", "N1", "N1", "N2", "N2", "N2", "N2", "N2"}},
      {"stations over run.json",
       kRunJson,
       "S1,1,2\nS2,3,4\n",
       {},
       "",
       {"S1", "S1", "S1", "S1", "S1", "S2", "S2", "S2", "S2", "S2"}},
      {"stopped run: the sites reached",
       R"({"status": "stopped", "sites": [{"name": "P", "components": 2},
           {"name": "Q", "components": 1}, {"name": "R", "components": 2},
           {"name": "S", "components": 2}]})",
       "",
       {},
       "",
       {"P", "P", "P", "P", "P", "Q", "R"}},
      {"finished run with missing records",
       R"({"status": "finished", "sites": [{"components": 2}, {"components": 2},
           {"components": 1}]})",
       "",
       {},
       run_json + ": lists sites of 5 records, but " + file + " holds 4",
       {}},
      {"run.json not JSON",
       "{\"sites\": [\n  {\"name\": \"A\",\n  oops}]}",
       "",
       {},
       run_json + ":3: not valid JSON",
       {}},
      {"run.json components",
       R"({"sites": [{"components": 3}]})",
       "",
       {},
       run_json + ": sites[0].components: 1 or 2 was expected, found 3",
       {}},
      {"run.json record count",
       R"({"sites": [{"components": 2}, {"components": 1}]})",
       "",
       {},
       run_json + ": lists sites of 3 records, but " + file + " holds 4",
       {}},
      {"stations line",
       "",
       "A,1,2\nB,1,north\n",
       {"--pairs"},
       stations + ":2: latitude is not a number: 'north'",
       {}},
      {"stations value with a line break",
       "",
       "A,1,2\nB,1,\"nor\nth\"\n",
       {"--pairs"},
       stations + ":2: latitude is not a number: 'nor\\nth'",
       {}},
      {"stations count",
       "",
       "A,1,2\n",
       {"--pairs"},
       stations + ": lists 1 sites, the report has 2",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // A run.json left by an earlier case would be picked up by the next, since it is found by its
    // place beside the records.
    fs::remove(run_json, ec);
    fs::remove_all(dir / "rep", ec);
    if (!c.run_json.empty()) testing_fixture::write_file(run_json, c.run_json);
    std::vector<std::string> args = {file, "--out", dir / "rep"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (!c.stations.empty()) {
      testing_fixture::write_file(stations, c.stations);
      args.insert(args.end(), {"--stations", stations});
    }
    const Outcome r = run(args);
    if (!c.error.empty()) {
      EXPECT_EQ(r.status, 1);
      // Only the start is compared, because the JSON error may go on with more detail; the count
      // of line ends then shows that it is still one line.
      EXPECT_EQ(r.err.rfind("velmo-report: " + c.error, 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_FALSE(fs::exists(dir / "rep"));
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& row : testing_fixture::read_csv(dir / "rep/summary.csv"))
      names.push_back(row.at("site_name"));
    // Comparing the whole list checks the number of rows as well, and so whether the records were
    // paired.
    EXPECT_EQ(names, c.site_names);
  }
  testing_fixture::write_output_file(dir / "three.dat",
                                     {{"A", {1.0, 2.0}}, {"B", {1.0, 2.0}}, {"C", {1.0, 2.0}}});
  const Outcome odd = run({dir / "three.dat", "--pairs"});
  EXPECT_EQ(odd.err, "velmo-report: " + (dir / "three.dat") +
                         ": --pairs: the file holds an odd number of records (3)\n");
}

// Residuals ln(observed/synthetic): a file against itself gives 0, against a
// copy with every sample doubled ln 2 for PGA, PGV and every PSA (all three are
// linear in the record), for single records and for pairs (RotD50); the bias is
// that and the standard deviation 0.
TEST_F(ReportMain, ObservedResiduals) {
  const std::string pairs = dir / "pairs.dat";
  write_pairs(pairs, 1.0);
  write_pairs(dir / "doubled.dat", 2.0);
  // It names pairs.dat, so it gives sites and distances to the pairs but none to the third case's
  // run.out, although it lies beside that file too.
  testing_fixture::write_file(dir / "run.json", kRunJson);
  struct Case {
    std::string file, observed;
    double residual;
    std::size_t sites;
  };
  // Doubled observations give ln 2, about +0.693: the sign is positive when the observed motion is
  // the larger. The last case has no pairs, so each of its two records counts as a site.
  for (const Case& c :
       {Case{pairs, pairs, 0.0, 2}, Case{pairs, dir / "doubled.dat", std::log(2.0), 2},
        Case{outfile, outfile, 0.0, 2}}) {
    SCOPED_TRACE(c.observed);
    std::error_code ec;
    fs::remove_all(dir / "rep", ec);
    const Outcome r = run({c.file, "--out", dir / "rep", "--observed", c.observed});
    ASSERT_EQ(r.status, 0) << r.err;
    const Csv rows = testing_fixture::read_csv(dir / "rep/residuals.csv");
    // The sites' rows come first, followed by one row each for bias, standard deviation and count.
    ASSERT_EQ(rows.size(), c.sites + 3);
    EXPECT_EQ(rows[0].at("distance_km"), c.file == pairs ? "12.5" : "");  // from run.json
    EXPECT_EQ(rows[0].at("records"), c.file == pairs ? "1+2" : "1");
    EXPECT_EQ(rows[c.sites].at("site"), "bias");
    EXPECT_EQ(rows[c.sites + 1].at("site"), "sd");
    EXPECT_EQ(rows[c.sites + 2].at("site"), "count");
    std::size_t checked = 0;
    // Runs over the sites and also the bias row, which must equal the residual that all the sites
    // share. The standard deviation row is read alongside, column by column.
    for (std::size_t i = 0; i <= c.sites; ++i)
      for (const auto& [name, value] : rows[i]) {
        if (name != "pga" && name != "pgv" && name.rfind("psa_", 0) != 0) continue;
        // Only the second pair may have empty PSA fields; an empty field anywhere else becomes NaN
        // and fails below.
        if (i == 1 && c.file == pairs && name != "pga" && name != "pgv" && value.empty())
          continue;  // the zero component's RotD50 at periods it has no response at
        EXPECT_NEAR(number(rows[i], name), c.residual, 2e-6) << i << " " << name;
        EXPECT_NEAR(number(rows[c.sites + 1], name), 0.0, 2e-6) << name;
        ++checked;
      }
    // 23 columns are PGA, PGV and the 21 periods of the default set. Of the three rows, only the
    // second may lose periods, so at least two full rows have to be compared.
    EXPECT_GE(checked, 2u * 23u);
    for (const char* f : {"figures/fit_bias.svg", "figures/fit_distance.svg"})
      EXPECT_TRUE(fs::is_regular_file(dir / (std::string("rep/") + f))) << f;
  }
  // The file with 2 records is the observed one here, and the message names it and not the
  // synthetic file.
  const Outcome wrong = run({pairs, "--out", dir / "bad", "--observed", outfile});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "velmo-report: " + outfile +
                           ": holds 2 records, one for each of the 4 synthetic records was "
                           "expected\n");
  EXPECT_FALSE(fs::exists(dir / "bad"));
}

TEST_F(ReportMain, UsageErrorsAreOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Errors in the form of the command line end with this hint. Errors that show up only when files
  // are read, such as a missing input or a record number beyond the last, are expected without it
  // in the cases below.
  const std::string see = "; see 'velmo-report --help'\n";
  const Case cases[] = {
      {{}, "OUTFILE is required" + see},
      {{outfile, "--sites", "0"}, "--sites: \"0\" is not an integer from 1 to 1000000" + see},
      {{outfile, "--sites", "1,,2"}, "--sites: \"\" is not an integer from 1 to 1000000" + see},
      {{outfile, "--sites", "3"}, ": --sites: record 3 does not exist (the file holds 2)"},
      {{outfile, "--damping", "100"},
       "--damping: \"100\" is not a number from 0 to less than 100 (%)" + see},
      {{outfile, "--damping", "-1"},
       "--damping: \"-1\" is not a number from 0 to less than 100 (%)" + see},
      {{outfile, "--out"}, "--out: 1 required DIR missing" + see},
      {{outfile, "--colour", "red"}, "The following arguments were not expected: --colour red" + see},
      {{outfile, outfile}, "The following argument was not expected: " + outfile + see},
      {{dir / "missing"}, "missing: cannot open: No such file or directory"},
      {{outfile, "--periods", "0.1,0"},
       "--periods: \"0\" is not a number above 0 and at most 1000 (s)" + see},
      {{outfile, "--ko-b", "0.5"}, "--ko-b: \"0.5\" is not a number from 1 to 1000" + see},
      {{outfile, "--pairs=maybe"}, "--pairs = maybe" + see},
      {{outfile, "--out", ""}, "--out: empty directory name" + see},
      {{outfile, "--observed", dir / "none.dat"},
       "none.dat: cannot open: No such file or directory"},
      {{outfile, "--stations", dir / "none.csv"},
       "none.csv: cannot read (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("velmo-report: ", 0), 0u) << r.err;
    // The message is searched for and not compared whole, because some cases give only its end,
    // after a path that changes with each run.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // Checked once after all the cases: none of the refused runs may have made a report or any other
  // file.
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"run.out"}));
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("\nUsage: velmo-report [OPTIONS] OUTFILE\n"), std::string::npos) << help.out;
}

// The program's two names, `velmo report` and `velmo-report`, as a user runs them: the
// help, the one wording of a usage error naming the name called, numbers refused
// naming their option, and -o the same as --out.
TEST_F(ReportMain, CommandLineOfBothNames) {
  const std::string velmo = VELMO_BINARY;
  // `called` is text for the shell, with its own quotes around the path; `program` is the name
  // that the help and the errors must use.
  struct Name {
    std::string called, program;
  };
  const struct {
    std::string options, message;
  } bad_numbers[] = {
      {"--damping 5%", "--damping: \"5%\" is not a number (%)"},
      {"--ko-b twenty", "--ko-b: \"twenty\" is not a number"},
      {"--sites 1,x", "--sites: \"x\" is not an integer from 1 to 1000000"},
      {"--periods 0.1,1s", "--periods: \"1s\" is not a number (s)"},
  };
  for (const Name& n : {Name{"'" VELMO_REPORT_BINARY "'", "velmo-report"},
                        Name{"'" + velmo + "' report", "velmo report"}}) {
    SCOPED_TRACE(n.program);
    const std::string see = "; see '" + n.program + " --help'\n";
    // Runs one command through the shell with both streams sent to files, and returns them like
    // run() does. args is pasted in as it is, so paths in it need their own quotes.
    const auto call = [&](const std::string& args) {
      const std::string out = dir / "stdout", err = dir / "stderr";
      const int rc = std::system((n.called + " " + args + " >'" + out + "' 2>'" + err + "'").c_str());
      // -1 stands for a shell that did not exit normally, a value that matches none of the
      // expected statuses.
      Outcome r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, testing_fixture::read_file(out),
                testing_fixture::read_file(err)};
      // The two files are removed so that the check of the directory's entries sees only what the
      // program itself left.
      fs::remove(out);
      fs::remove(err);
      return r;
    };
    for (const char* help : {"--help", "-h"}) {
      const Outcome r = call(help);
      EXPECT_EQ(r.status, 0);
      EXPECT_NE(r.out.find("Usage: " + n.program + " [OPTIONS] OUTFILE"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("\nExample:\n  " + n.program + " "), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "");
    }
    Outcome r = call("--bogus");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, n.program + ": The following argument was not expected: --bogus" + see);
    for (const auto& b : bad_numbers) {
      // The options stay outside the quotes, so that the shell splits each into a name and a
      // value.
      r = call("'" + outfile + "' " + b.options);
      EXPECT_EQ(r.status, 1) << b.options;
      EXPECT_EQ(r.err.rfind(n.program + ": " + b.message, 0), 0u) << r.err;
      EXPECT_TRUE(r.err.ends_with(see)) << r.err;
    }
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"run.out"}));
    // Holds the report written with -o, for comparison with the one from --out. It starts empty
    // for each program name.
    std::map<std::string, std::string> first;
    for (const std::string out : {"-o", "--out"}) {
      const std::string report = dir / ("rep" + out);
      r = call("'" + outfile + "' --sites 1 " + out + " '" + report + "'");
      ASSERT_EQ(r.status, 0) << r.err;
      // The report's path is built on the temporary directory, so it is compared as given, without
      // fs::absolute.
      EXPECT_EQ(r.out, (fs::path(report) / "index.html").string() + "\n");
      auto files = snapshot(report);
      EXPECT_GT(files.size(), 5u);
      if (first.empty()) first = files;
      // The two reports lie in different directories, so equal contents also mean that no file,
      // the marker included, mentions where the report was written.
      EXPECT_EQ(files, first) << out;
      // Without this, the entries check for the second program name would find the first one's
      // reports.
      fs::remove_all(report);
    }
  }
}

}  // namespace
}  // namespace velmo
