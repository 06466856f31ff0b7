// What velmo run takes from the machine: inputs that are no regular file (a FIFO, a
// device) refused at once, a stop request honoured during a long check, records that the
// synthesis makes beyond what a record holds never written, and memory that does not
// grow with the number of sites.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/scenario/legacy_set.h"
#include "tests/scenario/scenario_text.h"
#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;

struct Ended {
  int status = -1;        // 128 + N for signal N; -1 when it had to be killed
  double seconds = 0.0;   // from the start, or from the signal when one was sent
  long peak_kib = 0;      // its peak resident memory
  std::string err;
};

// `velmo ARGS` in `dir` as a process of its own, killed after `limit_s`; SIGTERM after
// `term_after_s` when that is not negative (`seconds` then counts from the signal).
Ended run_velmo(const fs::path& dir, const std::vector<std::string>& args, double limit_s,
                double term_after_s = -1.0) {
  const fs::path err = dir / "velmo.err";
  std::vector<std::string> argv = {VELMO_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> c;
  for (std::string& a : argv) c.push_back(a.data());
  c.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int n = ::open("/dev/null", O_RDWR);
    ::dup2(n, 0);
    ::dup2(n, 1);
    ::dup2(e, 2);
    ::execv(c[0], c.data());
    ::_exit(121);
  }
  using clock = std::chrono::steady_clock;
  auto from = clock::now();
  const auto start = from;
  bool termed = false;
  Ended out;
  for (;;) {
    int status = 0;
    rusage use{};
    if (::wait4(pid, &status, WNOHANG, &use) == pid) {
      out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      out.peak_kib = use.ru_maxrss;
      break;
    }
    const double since = std::chrono::duration<double>(clock::now() - start).count();
    if (!termed && term_after_s >= 0.0 && since >= term_after_s) {
      ::kill(pid, SIGTERM);
      termed = true;
      from = clock::now();
    }
    if (since > limit_s) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  out.seconds = std::chrono::duration<double>(clock::now() - from).count();
  out.err = test_support::read_file(err);
  return out;
}

// A scenario of `sites` sites from a station table, each with record 1 of obs/fort.2 and a
// constant amplification.
void write_sites(const ScratchDir& dir, int sites, const std::string& output = "") {
  std::mt19937_64 rng(7);
  dir.write("obs/fort.2", test_support::waveform_record(rng, 1, 1200, 0.01, "OBSERVED"));
  std::string table = "name,longitude,latitude,record,record_index,amplification\n";
  for (int i = 0; i < sites; ++i)
    table += "S" + std::to_string(i) + "," + std::to_string(135.0 + 0.0001 * (i % 100)) + "," +
             std::to_string(35.02 + 0.0001 * (i / 100)) + ",obs/fort.2,1,1.0\n";
  dir.write("sites.csv", table);
  dir.write("s.toml", "sites = \"sites.csv\"\n" + test_support::medium_and_area() +
                          "\n[output]\nformats = [\"velmo\"]\nreport = false\n" + output);
}

// A FIFO or a device wherever the run reads a file: refused at the check, at once (a FIFO
// with no writer never holds open()), naming the file; nothing written.
TEST(RunInputs, AFifoOrADeviceAnywhereIsRefusedAtOnce) {
  struct Case {
    const char* name;
    std::string scenario;  // the file given to velmo run
    std::string edit_from, edit_to;  // in s.toml
  };
  const Case cases[] = {
      {"ScenarioIsAFifo", "fifo", "", ""},
      {"StationTableIsAFifo", "s.toml", "sites = \"sites.csv\"", "sites = \"fifo\""},
      {"StationTableIsADevice", "s.toml", "sites = \"sites.csv\"", "sites = \"/dev/zero\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_sites(dir, 2);
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
    if (!c.edit_from.empty()) {
      std::string text = dir.read("s.toml");
      text.replace(text.find(c.edit_from), c.edit_from.size(), c.edit_to);
      dir.write("s.toml", text);
    }
    const Ended r = run_velmo(dir.work(), {"run", c.scenario, "--out", "out"}, 20.0);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_LT(r.seconds, 5.0);
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("out"));
  }
  // A record or an amplification table that is a FIFO, through the station table.
  ScratchDir dir;
  write_sites(dir, 2);
  ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
  dir.write("sites.csv", "name,longitude,latitude,record,amplification\nA,135.0,35.0,fifo,1.0\n"
                         "B,135.1,35.0,obs/fort.2,fifo\n");
  const Ended r = run_velmo(dir.work(), {"run", "s.toml", "--out", "out"}, 20.0);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_LT(r.seconds, 5.0);
  EXPECT_NE(r.err.find("sites.csv:2: record: cannot be imported: fifo: cannot read (not a "
                       "regular file (a FIFO))"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("sites.csv:3: amplification: cannot be imported: fifo: cannot read "
                       "(not a regular file (a FIFO))"),
            std::string::npos)
      << r.err;
}

// The check of a station table of 10^5 rows takes seconds: SIGTERM ends it within a
// moment, with its status and nothing written.
TEST(RunInputs, SigtermDuringTheCheckOfALargeStationTableEndsIt) {
  ScratchDir dir;
  write_sites(dir, 100000);
  const Ended r = run_velmo(dir.work(), {"run", "s.toml", "--out", "out"}, 120.0, 0.5);
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  EXPECT_LT(r.seconds, 2.0);
  EXPECT_NE(r.err.find("interrupted (SIGTERM); nothing written"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.exists("out"));
}

// A waveform-record file (fort.2) is read only as far as the records taken from it, at
// most 8 MiB a record: a record of 1.2 million samples (18 MiB) is refused unread beyond
// that, while a record before it is taken.
TEST(RunInputs, ALegacyRecordFileIsReadOnlyAsFarAsItsRecords) {
  ScratchDir dir;
  write_sites(dir, 1);
  std::mt19937_64 rng(3);
  const std::string small = test_support::waveform_record(rng, 1, 1200, 0.01, "SMALL");
  std::string huge = test_support::waveform_header(0, 2, 1200000, 7, 0.01) +
                     test_support::title_line("HUGE") +
                     test_support::ihead_lines(std::vector<int>(20, 0)) +
                     test_support::value_lines(std::vector<double>(20, 0.0));
  const std::string line = "     1.00000000     1.00000000     1.00000000     1.00000000     1.00000000\n";
  for (int i = 0; i < 240000; ++i) huge += line;
  dir.write("obs/fort.2", small + huge);
  dir.write("sites.csv", "name,longitude,latitude,record,record_index,amplification\n"
                         "A,135.0,35.02,obs/fort.2,1,1.0\nB,135.01,35.02,obs/fort.2,2,1.0\n");
  const auto r = test_support::run_scenario_file(dir.path("s.toml").string(),
                                                 dir.path("out").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, dir.path("sites.csv").string() + ":3: record: record 2 of \"" +
                       dir.path("obs/fort.2").string() +
                       "\" cannot be read within the first 16 MiB read for 2 records (at most 8 "
                       "MiB a record)\nvelmo run: 1 problem in " + dir.path("s.toml").string() +
                       "; nothing written\n");
}

// Values within every range can still make a record beyond its F15.8 columns (here the
// largest moment, the lowest density, the largest level factor and amplification): the
// run ends at that record, nothing written, an earlier run kept.
TEST(RunRecords, ARecordBeyondItsColumnsEndsTheRunWithNothingWritten) {
  ScratchDir dir;
  write_sites(dir, 1);
  const fs::path out = dir.path("out");
  ASSERT_EQ(test_support::run_scenario_file(dir.path("s.toml").string(), out.string()).status, 0);
  const std::string earlier = test_support::read_file(out / "records.dat");
  std::string text = dir.read("s.toml");
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"moment = 2.0e24", "moment = 1e33"}, {"density = 2.7", "density = 0.01"}})
    text.replace(text.find(from), from.size(), to);
  dir.write("s.toml", text);
  dir.write("sites.csv",
            "name,longitude,latitude,level_factor,record,record_index,amplification\n"
            "S0,135.0,35.02,1000,obs/fort.2,1,10000\n");
  const auto r = test_support::run_scenario_file(dir.path("s.toml").string(), out.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("velmo run: site 1 (S0): sample "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" cm/s², beyond what a record's F15.8 columns hold; check the "
                       "scenario's values; nothing written\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(test_support::read_file(out / "records.dat"), earlier);
  for (const auto& e : fs::directory_iterator(dir.work()))
    EXPECT_EQ(e.path().filename().string().find(".velmo-tmp-"), std::string::npos);
}

// The end-of-run table reads records.dat a site at a time: a run of four times the sites
// takes about the memory of the smaller one (every record held took about 0.5 MB a site).
TEST(RunMemory, PeakMemoryDoesNotGrowWithTheSites) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' runtimes keep freed memory; measured in the release build";
#else
  long peak[2] = {0, 0};
  const int sites[2] = {40, 160};
  for (int k = 0; k < 2; ++k) {
    ScratchDir dir;
    write_sites(dir, sites[k]);
    const Ended r = run_velmo(dir.work(), {"run", "s.toml", "--out", "out", "--threads", "2"},
                              300.0);
    ASSERT_EQ(r.status, 0) << r.err;
    peak[k] = r.peak_kib;
  }
  EXPECT_LT(peak[1] - peak[0], 24 * 1024) << "KiB: " << peak[0] << " for " << sites[0]
                                          << " sites, " << peak[1] << " for " << sites[1];
#endif
}

}  // namespace
}  // namespace velmo
