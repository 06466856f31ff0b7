// The schedule of the synthesis against the loops as written (literal_synthesis.h):
// whole runs in-process on scenarios drawn at random and on cases that reach the
// schedule's edges (more rise times than the cache holds, more elements than a block,
// stops at a later site, a write that fails), with 1, 2 and several threads. Console
// text, end of the run, output bytes and every sample of every record (bit for bit)
// must be the same, on each instruction set of the transform. The same runs with the
// parameter file's and fort.4's values given as numbers in place of their texts, and
// given values that no text holds reaching the records they belong to. Then the thread
// count: VELMO_THREADS and the built program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "run/driver.h"
#include "run/synthesis.h"
#include "run/thread_count.h"
#include "spectral/instruction_set.h"
#include "tests/run/literal_synthesis.h"
#include "tests/support/given_values.h"
#include "tests/support/saved_env.h"
#include "tests/support/scenario_files.h"
#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

using test_support::ScratchDir;
namespace fs = std::filesystem;

const std::string kAnswers = "scenario.par\nout.dat\n";

// ---------------------------------------------------------------- scenarios

using test_support::f8_fields;
using test_support::fixed;

struct SiteInput {
  double lon, lat;
  double SFAC, TNL, FRATIO, DAMP;
  int samples;
  double dt = 0.01;  // sampling interval of the observed record
};

struct AreaInput {
  double HLON, HLAT, HDEP, FLEN, FWID, HX, HY, STRIKE, DIP;
  std::string M0;  // as typed, e.g. " 2.0E+24"
  double VR, TAU, TSHIFT;
  int NL, NW, NSUP;
};

struct Scenario {
  std::vector<SiteInput> sites;
  double RHO = 2.7, BETA = 3.5, Q0 = 100.0, QN = 0.7;
  std::vector<AreaInput> areas;
  int fort1_records = -1;  // records written to fort.1 (−1: one per site)
  int fort4_lines = -1;    // lines written to fort.4 (−1: one per site)
  std::function<void(std::string&)> edit_parameters{};  // damages the parameter file
};

void write_scenario(const ScratchDir& dir, const Scenario& sc, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_real_distribution<double> u(0.0, 1.0);

  std::string par = f8_fields({sc.RHO, sc.BETA, sc.Q0, sc.QN}) + "\n";
  for (const AreaInput& a : sc.areas) {
    par += f8_fields({a.HLON, a.HLAT, a.HDEP, a.FLEN, a.FWID, a.HX, a.HY, a.STRIKE, a.DIP}) + "\n";
    par += a.M0 + f8_fields({a.VR, a.TAU, a.TSHIFT}) + "\n";
    char c[32];
    std::snprintf(c, sizeof c, "%5d%5d%5d\n", a.NL, a.NW, a.NSUP);
    par += c;
  }
  if (sc.edit_parameters) sc.edit_parameters(par);
  dir.write("scenario.par", par);

  std::string f1, f2, f3, f4;
  char line[64];
  std::snprintf(line, sizeof line, "%5d\n", static_cast<int>(sc.sites.size()));
  f3 = line;
  const int n1 = sc.fort1_records < 0 ? static_cast<int>(sc.sites.size()) : sc.fort1_records;
  const int n4 = sc.fort4_lines < 0 ? static_cast<int>(sc.sites.size()) : sc.fort4_lines;
  for (std::size_t i = 0; i < sc.sites.size(); ++i) {
    const SiteInput& s = sc.sites[i];
    const int site = static_cast<int>(i) + 1;
    f3 += f8_fields({s.lon, s.lat, 0.0}) + "\n";
    if (site <= n4) f4 += f8_fields({s.SFAC, s.TNL, s.FRATIO, s.DAMP}) + "\n";

    // A smooth amplification with one resonance.
    const double f0 = 0.5 + 6.0 * u(rng), peak = 1.2 + 2.0 * u(rng);
    std::vector<double> amp(16385);
    for (int k = 0; k < 16385; ++k) {
      const double x = (k * 0.0030517578125 - f0) / (0.35 * f0);
      amp[k] = 1.0 + (peak - 1.0) / (1.0 + x * x);
    }
    if (site <= n1) {
      f1 += test_support::spectrum_record(test_support::spectrum_header(site, 0.003052, 16385),
                                          "AMPLIFICATION " + std::to_string(site), amp);
    }

    // Noise under a rise-and-decay envelope.
    std::vector<double> wave(static_cast<std::size_t>(s.samples));
    double state = 0.0;
    for (int k = 0; k < s.samples; ++k) {
      const double t = k * 0.01;
      state = 0.6 * state + noise(rng);
      wave[k] = 30.0 * (t / 3.0) * (t / 3.0) * std::exp(-t / 3.0) * state;
    }
    std::vector<int> ihead(20);
    for (int v = 0; v < 20; ++v) ihead[v] = v == 0 ? site : v * 3;
    std::vector<double> rhead(20, 0.0);
    rhead[0] = s.lon;
    rhead[1] = s.lat;
    rhead[3] = s.dt;
    f2 += test_support::waveform_record(test_support::waveform_header(0, site, s.samples, 7, s.dt),
                                        "OBSERVED " + std::to_string(site), ihead, rhead, wave);
  }
  dir.write("fort.1", f1);
  dir.write("fort.2", f2);
  dir.write("fort.3", f3);
  dir.write("fort.4", f4);
}

// A scenario drawn from `seed`: 1 to 3 sites, 1 to 3 areas of up to 4 × 4 elements and
// NSUP up to 3, the nonlinear correction on at about two sites in three; two sites may
// share their onset and decay, two areas their rise time.
Scenario random_scenario(unsigned seed) {
  std::mt19937_64 rng(seed);
  auto u = [&rng](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  auto n = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Scenario sc;
  sc.RHO = u(2.5, 2.9);
  sc.BETA = u(3.2, 3.8);
  sc.Q0 = u(60.0, 200.0);
  sc.QN = u(0.0, 0.9);
  const int sites = n(1, 3), areas = n(1, 3);
  for (int i = 0; i < sites; ++i) {
    SiteInput s{u(134.8, 135.3), u(34.8, 35.3), u(0.8, 1.5), 0.0, 0.0, 0.0, n(400, 3000)};
    if (n(0, 1) == 1)
      s = {s.lon, s.lat, s.SFAC, u(3.0, 25.0), u(0.6, 1.3), u(0.0, 0.08), s.samples};
    if (i > 0 && n(0, 2) == 0) {  // the previous site's onset and decay, another ratio
      s.TNL = sc.sites.back().TNL;
      s.DAMP = sc.sites.back().DAMP;
      s.FRATIO = u(0.6, 1.3);
    }
    sc.sites.push_back(s);
  }
  for (int i = 0; i < areas; ++i) {
    AreaInput a{};
    a.HLON = u(134.9, 135.2);
    a.HLAT = u(34.9, 35.2);
    a.HDEP = u(4.0, 15.0);
    a.FLEN = u(5.0, 25.0);
    a.FWID = u(4.0, 12.0);
    a.HX = u(0.0, a.FLEN);
    a.HY = u(0.0, a.FWID);
    a.STRIKE = u(0.0, 359.0);
    a.DIP = u(30.0, 90.0);
    a.M0 = fixed("%8.1E", u(1.0e24, 5.0e25));
    a.VR = u(2.5, 3.2);
    a.TAU = u(0.3, 2.5);
    a.TSHIFT = u(0.0, 4.0);
    a.NL = n(1, 4);
    a.NW = n(1, 4);
    a.NSUP = n(1, 3);
    if (i > 0 && n(0, 2) == 0) {  // the previous area's rise time
      a.TAU = sc.areas.back().TAU;
      a.NSUP = sc.areas.back().NSUP;
    }
    sc.areas.push_back(a);
  }
  return sc;
}

// ------------------------------------------------------------------ the runs

// What a run did: how it ended, the console, the output file, every record.
struct Outcome {
  int status = -1;  // −1: the run ended after its last site; else the stop's status
  std::string message;
  std::string console;
  std::string output;
  std::vector<std::unique_ptr<Series>> records;
  int started_ahead = 0;  // sites whose first phase ran beside the record before
};

using StepMaker = std::function<SiteStep(std::vector<std::unique_ptr<Series>>& records)>;

Outcome run_in(const ScratchDir& dir, const std::string& answers, const StepMaker& make) {
  Outcome o;
  std::error_code ec;
  fs::remove(dir.path("out.dat"), ec);
  const fs::path old = fs::current_path();
  fs::current_path(dir.work());
  std::ostringstream console;
  std::string text = answers;
  std::FILE* in = ::fmemopen(text.data(), text.size(), "r");
  try {
    const ConsoleRedirect redirect(console);
    run_velmo(in, make(o.records));
  } catch (const RunStop& s) {
    o.status = s.status;
    o.message = s.message;
  }
  std::fclose(in);
  fs::current_path(old);
  o.console = console.str();
  if (dir.exists("out.dat")) o.output = dir.read("out.dat");
  return o;
}

// Called before each site's step, with the site (none: nothing).
using BeforeSite = std::function<void(int ISITE)>;

Outcome reference(const ScratchDir& dir, const std::string& answers = kAnswers,
                  const BeforeSite& before = {}) {
  return run_in(dir, answers, [&](std::vector<std::unique_ptr<Series>>& records) -> SiteStep {
    auto site = std::make_shared<literal::Site>();
    return [site, &records, &before](RunFiles& f, const SiteTable& t, int ISITE) {
      if (before) before(ISITE);
      site->run(f, t, ISITE);
      records.push_back(std::make_unique<Series>(site->record()));
    };
  });
}

// The program's step (as run_velmo has it) on `threads` threads, with a band-task hook
// when given.
Outcome schedule(const ScratchDir& dir, int threads, const std::string& answers = kAnswers,
                 void (*band_task_hook)(int) = nullptr, const BeforeSite& before = {}) {
  const SynthesisSettings settings{threads, band_task_hook};
  int started_ahead = 0;
  Outcome o =
      run_in(dir, answers, [&](std::vector<std::unique_ptr<Series>>& records) -> SiteStep {
        auto synthesis = std::make_shared<std::unique_ptr<Synthesis>>();
        return [synthesis, settings, &records, &before, &started_ahead](
                   RunFiles& f, const SiteTable& t, int ISITE) {
          if (!*synthesis) *synthesis = std::make_unique<Synthesis>(f, t, GivenValues{}, settings);
          if (before) before(ISITE);
          (*synthesis)->site(ISITE);
          started_ahead = (*synthesis)->sites_started_ahead();
          records.push_back(std::make_unique<Series>((*synthesis)->record()));
        };
      });
  o.started_ahead = started_ahead;
  return o;
}

// The same step with the parameter file's and fort.4's values given as numbers (those
// their texts hold, then changed by `change` when given) in place of those texts, which
// stay open beside them.
using ChangeValues = std::function<void(ParameterValues&, std::vector<SiteParameters>&)>;
Outcome given_values(const ScratchDir& dir, int threads, const ChangeValues& change = {},
                     const std::string& answers = kAnswers) {
  const std::string par = dir.read("scenario.par"), fort4 = dir.read("fort.4");
  return run_in(dir, answers, [&](std::vector<std::unique_ptr<Series>>& records) -> SiteStep {
    struct State {
      ParameterValues parameters;
      std::vector<SiteParameters> sites;
      std::unique_ptr<Synthesis> synthesis;  // last: gone before the values it points to
    };
    auto state = std::make_shared<State>();
    return [state, threads, &par, &fort4, &change, &records](RunFiles& f, const SiteTable& t,
                                                              int ISITE) {
      if (!state->synthesis) {
        state->parameters = test_support::parameter_values_of(par);
        state->sites = test_support::site_parameters_of(fort4, t.NSITE);
        if (change) change(state->parameters, state->sites);
        state->synthesis = std::make_unique<Synthesis>(
            f, t, GivenValues{&state->parameters, &state->sites}, SynthesisSettings{threads});
      }
      state->synthesis->site(ISITE);
      records.push_back(std::make_unique<Series>(state->synthesis->record()));
    };
  });
}

// The first sample that differs in any bit (NaNs count as equal), or −1.
int first_difference(const Series& a, const Series& b) {
  for (int k = 0; k < kNfft; ++k) {
    const bool same =
        std::memcmp(&a[k], &b[k], sizeof(double)) == 0 || (std::isnan(a[k]) && std::isnan(b[k]));
    if (!same) return k;
  }
  return -1;
}

void expect_same(const Outcome& want, const Outcome& got, int threads) {
  SCOPED_TRACE("threads: " + std::to_string(threads));
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.message, want.message);
  EXPECT_EQ(got.console, want.console);
  EXPECT_TRUE(got.output == want.output) << "output files differ";
  ASSERT_EQ(got.records.size(), want.records.size());
  for (std::size_t i = 0; i < want.records.size(); ++i) {
    EXPECT_EQ(first_difference(*got.records[i], *want.records[i]), -1) << "site " << i + 1;
  }
}

// Under ThreadSanitizer the runs with more than one thread: one thread has no races to
// find, and the other builds run it.
#if defined(__SANITIZE_THREAD__)
constexpr int kThreadCounts[] = {2, 5};
#else
constexpr int kThreadCounts[] = {1, 2, 5};
#endif

// Calls f() with each instruction set of the transform that this processor has in use in
// turn, then goes back to the default. Under ThreadSanitizer, with the default set only:
// what that build checks is the schedule's threads, which do not depend on the set, and
// the release and sanitizer builds run every set.
#if defined(__SANITIZE_THREAD__)
constexpr bool kEachInstructionSet = false;
#else
constexpr bool kEachInstructionSet = true;
#endif
template <typename F>
void on_each_instruction_set(F f) {
  const InstructionSet before = instruction_set();
  std::vector<InstructionSet> sets = available_instruction_sets();
  if (!kEachInstructionSet) sets = {before};
  for (InstructionSet set : sets) {
    SCOPED_TRACE("instruction set: " + std::string(instruction_set_name(set)));
    use_instruction_set(set);
    f();
  }
  use_instruction_set(before);
}

void check_schedule(const ScratchDir& dir, const std::string& answers = kAnswers) {
  const Outcome want = reference(dir, answers);
  for (int threads : kThreadCounts) expect_same(want, schedule(dir, threads, answers), threads);
}

class RandomScenario : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomScenario, SameRunAsTheLiteralLoops) {
  ScratchDir dir;
  const Scenario sc = random_scenario(GetParam());
  write_scenario(dir, sc, GetParam());
  const Outcome want = reference(dir);
  ASSERT_EQ(want.status, -1) << want.message;
  ASSERT_EQ(want.records.size(), sc.sites.size());
  on_each_instruction_set([&] {
    for (int threads : kThreadCounts) expect_same(want, schedule(dir, threads), threads);
  });
}

// Seeds picked for what they hold: the correction on at three sites of which two share
// their onset and decay (20), on and off at different sites (12, 24), a ratio above 1
// with samples from beyond the record (8, 17), no decay at all (17), areas sharing a rise
// time (20, 24, 39) and NSUP from 1 to 3.
// The values of the texts given as numbers: the same run, whatever the thread count.
TEST_P(RandomScenario, GivenValuesGiveTheRunOfTheirText) {
  ScratchDir dir;
  write_scenario(dir, random_scenario(GetParam()), GetParam());
  const Outcome want = schedule(dir, 1);
  ASSERT_EQ(want.status, -1) << want.message;
  for (int threads : kThreadCounts) expect_same(want, given_values(dir, threads), threads);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomScenario, ::testing::Values(8u, 12u, 17u, 20u, 24u, 39u));

// --------------------------------------------------------- the schedule's edges

AreaInput small_area(double tau, int nsup) {
  return {135.02, 35.01,      9.0, 12.0, 8.0, 4.0, 3.0, 35.0,
          70.0,   " 8.0E+24", 2.8, tau,  0.5, 2,   1,   nsup};
}

SiteInput site_at(double lon, double TNL = 0.0, int samples = 800) {
  return {lon, 35.05, 1.1, TNL, 0.85, 0.04, samples};
}

struct EdgeCase {
  const char* name;
  std::function<Scenario()> make;
  std::string answers = kAnswers;
  bool in_the_text = false;  // the fault is in the parameter file's or fort.4's text
};

std::vector<EdgeCase> edge_cases() {
  return {
      {"more rise times than the cache holds, some repeated",
       [] {
         Scenario sc;
         sc.sites = {site_at(135.1), site_at(134.9)};
         for (int i = 0; i < 36; ++i) sc.areas.push_back(small_area(0.5 + 0.05 * (i % 34), 1));
         sc.areas[3].NSUP = sc.areas[35].NSUP = 2;  // the same (TAU, NSUP) twice
         sc.areas[35].TAU = sc.areas[3].TAU;
         return sc;
       }},
      {"five areas with the correction: a batch of four, its bands two areas a phase, then one",
       [] {
         Scenario sc;
         sc.sites = {site_at(135.1, 8.0), site_at(135.0, 11.0)};
         for (int i = 0; i < 5; ++i) sc.areas.push_back(small_area(0.6 + 0.1 * i, 1 + i % 2));
         return sc;
       }},
      {"more elements than a block of path terms",
       [] {
         Scenario sc;
         sc.sites = {site_at(135.2, 9.0)};
         AreaInput a = small_area(1.0, 1);
         a.NL = 33;
         a.NW = 33;
         sc.areas = {a};
         return sc;
       }},
      {"medium line only",
       [] {
         Scenario sc;
         sc.sites = {site_at(135.1, 10.0), site_at(135.0)};
         return sc;
       }},
      {"second site sampled at 0.02 s: error in fort.2 after the first record",
       [] {
         Scenario sc;
         sc.sites = {site_at(135.1, 8.0), site_at(135.0, 8.0), site_at(134.9)};
         sc.sites[1].dt = 0.02;
         sc.areas = {small_area(0.8, 2)};
         return sc;
       }},
      {"one amplification record for two sites: error in fort.1 at the second",
       [] {
         Scenario sc;
         sc.sites = {site_at(135.1, 6.0), site_at(135.0)};
         sc.areas = {small_area(0.8, 1)};
         sc.fort1_records = 1;
         return sc;
       }},
      {"fort.4 ends before the second site: fatal",
       [] {
         Scenario sc;
         sc.sites = {site_at(135.1), site_at(135.0)};
         sc.areas = {small_area(0.8, 1)};
         sc.fort4_lines = 1;
         return sc;
       },
       kAnswers, true},
      {"second area with VR = 0: its check stops the first site",
       [] {
         Scenario sc;
         sc.sites = {site_at(135.1, 7.0), site_at(135.0)};
         sc.areas = {small_area(0.8, 2), small_area(0.9, 1)};
         sc.areas[1].VR = 0.0;
         return sc;
       }},
      {"second area's counts are not numbers: fatal in the first site",
       [] {
         Scenario sc;
         sc.sites = {site_at(135.1, 7.0)};
         sc.areas = {small_area(0.8, 1), small_area(0.9, 1)};
         sc.edit_parameters = [](std::string& par) {
           par.replace(par.rfind("    2    1    1"), 15, "    2    x    1");
         };
         return sc;
       },
       kAnswers, true},
      {"output that cannot be written: fatal at the first record",
       [] {
         Scenario sc;
         sc.sites = {site_at(135.1, 7.0), site_at(135.0)};
         sc.areas = {small_area(0.8, 1)};
         return sc;
       },
       "scenario.par\n/dev/full\n"},
  };
}

void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.name;
}

class EdgeOfSchedule : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeOfSchedule, SameRunAsTheLiteralLoops) {
  const EdgeCase& c = GetParam();
  if (c.answers.find("/dev/full") != std::string::npos && !fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full";
  }
  ScratchDir dir;
  write_scenario(dir, c.make(), 5);
  check_schedule(dir, c.answers);
}

std::string edge_name(const ::testing::TestParamInfo<EdgeCase>& info) {
  std::string s;
  for (const char* p = info.param.name; *p && *p != ':'; ++p) {
    s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeOfSchedule, ::testing::ValuesIn(edge_cases()), edge_name);

// Given values in place of the texts: the same stops at the same points, the same records
// before them (the cases whose fault is in the texts themselves aside).
class EdgeWithValuesGiven : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeWithValuesGiven, SameRunAsTheText) {
  const EdgeCase& c = GetParam();
  if (c.answers.find("/dev/full") != std::string::npos && !fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full";
  }
  ScratchDir dir;
  write_scenario(dir, c.make(), 5);
  const Outcome want = schedule(dir, 1, c.answers);
  for (int threads : kThreadCounts) {
    expect_same(want, given_values(dir, threads, {}, c.answers), threads);
  }
}

std::vector<EdgeCase> edge_cases_of_the_values() {
  std::vector<EdgeCase> out;
  for (const EdgeCase& c : edge_cases()) {
    if (!c.in_the_text) out.push_back(c);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeWithValuesGiven,
                         ::testing::ValuesIn(edge_cases_of_the_values()), edge_name);

// The given values are the ones the run uses: a value that no F8.3 field holds, at one
// site or in one area, changes the records it reaches and no other, whether the sites
// read their own inputs (1 thread) or the next site's are read ahead.
TEST(GivenValues, ReachTheRecordsTheyBelongTo) {
  ScratchDir dir;
  Scenario sc;
  sc.sites = {site_at(135.1, 7.0), site_at(135.0), site_at(134.9, 9.0)};
  sc.areas = {small_area(0.8, 2), small_area(0.9, 1)};
  write_scenario(dir, sc, 5);
  for (int threads : {1, 5}) {
    SCOPED_TRACE("threads: " + std::to_string(threads));
    const Outcome text = schedule(dir, threads);
    ASSERT_EQ(text.records.size(), 3u);
    const Outcome site2 = given_values(
        dir, threads, [](ParameterValues&, std::vector<SiteParameters>& s) { s[1].SFAC += 1e-9; });
    ASSERT_EQ(site2.records.size(), 3u);
    EXPECT_EQ(first_difference(*site2.records[0], *text.records[0]), -1);
    EXPECT_NE(first_difference(*site2.records[1], *text.records[1]), -1);
    EXPECT_EQ(first_difference(*site2.records[2], *text.records[2]), -1);
    const Outcome onset3 = given_values(
        dir, threads, [](ParameterValues&, std::vector<SiteParameters>& s) { s[2].TNL += 1e-9; });
    ASSERT_EQ(onset3.records.size(), 3u);
    EXPECT_EQ(first_difference(*onset3.records[1], *text.records[1]), -1);
    EXPECT_NE(first_difference(*onset3.records[2], *text.records[2]), -1);
    const Outcome area2 = given_values(
        dir, threads,
        [](ParameterValues& p, std::vector<SiteParameters>&) { p.areas[1].VR += 1e-9; });
    ASSERT_EQ(area2.records.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NE(first_difference(*area2.records[i], *text.records[i]), -1) << "site " << i + 1;
    }
  }
}

// The complete run's regression fixture: its inputs give its output, byte for byte, with
// the loops as written and with the schedule on any number of threads, whichever
// instruction set the transform runs on.
TEST(RegressionFixture, SameBytesWithTheLiteralLoopsAndTheSchedule) {
  const fs::path fx = fs::path(VELMO_SOURCE_DIR) / "tests" / "run" / "fixtures" / "regression";
  ScratchDir dir;
  for (const char* name : {"scenario.par", "fort.1", "fort.2", "fort.3", "fort.4"}) {
    dir.write(name, test_support::read_file(fx / name));
  }
  on_each_instruction_set([&] {
    const Outcome want = reference(dir);
    ASSERT_EQ(want.status, -1) << want.message;
    EXPECT_TRUE(want.output == test_support::read_file(fx / "expected.out"));
    EXPECT_EQ(want.console, test_support::read_file(fx / "console.txt"));
    for (int threads : kThreadCounts) expect_same(want, schedule(dir, threads), threads);
  });
}

// --------------------------------------------------- the next site's first phase

// With more than one thread, the first phase of every site after the first runs beside
// the record of the site before, taken to have that site's areas; a site whose own pass
// gives other values (the parameter file rewritten between two sites) runs that phase
// again itself. The run is that of the loops as written either way.
TEST(NextSiteStart, BesideTheRecordBeforeUnlessTheValuesChange) {
  ScratchDir dir;
  Scenario sc;
  sc.sites = {site_at(135.1, 7.0), site_at(135.0), site_at(135.2, 9.0), site_at(135.05, 7.0)};
  sc.areas = {small_area(0.8, 2), small_area(0.9, 1), small_area(1.0, 2)};
  write_scenario(dir, sc, 11);
  const std::string par = dir.read("scenario.par");
  std::string changed = par;
  const std::size_t m0 = changed.find(" 8.0E+24");
  ASSERT_NE(m0, std::string::npos);
  changed.replace(m0, 8, " 9.5E+24");  // the first area's moment, from site 3 on
  const BeforeSite rewrite = [&](int ISITE) {
    dir.write("scenario.par", ISITE >= 3 ? changed : par);
  };

  const Outcome same = reference(dir, kAnswers, rewrite);
  dir.write("scenario.par", par);
  const Outcome unchanged = reference(dir);
  ASSERT_EQ(same.status, -1) << same.message;
  ASSERT_EQ(same.records.size(), 4u);
  EXPECT_EQ(first_difference(*same.records[1], *unchanged.records[1]), -1);
  EXPECT_NE(first_difference(*same.records[2], *unchanged.records[2]), -1) << "not rewritten";

  for (int threads : kThreadCounts) {
    dir.write("scenario.par", par);
    const Outcome a = schedule(dir, threads);
    expect_same(unchanged, a, threads);
    EXPECT_EQ(a.started_ahead, threads > 1 ? 3 : 0);
    const Outcome b = schedule(dir, threads, kAnswers, nullptr, rewrite);
    expect_same(same, b, threads);
    EXPECT_EQ(b.started_ahead, threads > 1 ? 2 : 0);  // site 3 ran its own
  }
}

// ------------------------------------------------------------ a failing task

std::atomic_int g_band_calls{0};
std::atomic_int g_fail_at{0};

void failing_band(int) {
  if (g_band_calls.fetch_add(1) + 1 == g_fail_at.load()) {
    throw RunStop(kFatalStatus, "velmo: injected failure in a band task");
  }
}

// A band task of the nonlinear correction that throws, in the first site or the second:
// the run ends with that error, in good time, the output file holding the records of
// the sites before (as the run without the failure writes them), whatever the thread
// count.
TEST(FailingTask, EndsTheRunWithItsErrorAndNoHang) {
  ScratchDir dir;
  Scenario sc;
  sc.sites = {site_at(135.1, 7.0), site_at(135.0, 9.0)};
  sc.areas = {small_area(0.8, 1), small_area(0.9, 2)};
  write_scenario(dir, sc, 3);
  const Outcome whole = schedule(dir, 2);
  ASSERT_EQ(whole.status, -1) << whole.message;
  ASSERT_EQ(whole.records.size(), 2u);

  const int bands_per_site = 98 * static_cast<int>(sc.areas.size());
  // The third: a band of the second site's first area, which may run beside the first
  // site's record; its failure comes in the second site, after that record.
  for (int fail_at : {40, 98 + 1, bands_per_site + 50, bands_per_site + 150}) {
    for (int threads : kThreadCounts) {
      SCOPED_TRACE("band call " + std::to_string(fail_at) + ", threads " + std::to_string(threads));
      g_band_calls.store(0);
      g_fail_at.store(fail_at);
      auto run = std::async(std::launch::async,
                            [&] { return schedule(dir, threads, kAnswers, failing_band); });
      if (run.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "the run did not end";
        std::fflush(nullptr);
        std::_Exit(1);  // a hung phase cannot be taken back
      }
      const Outcome o = run.get();
      EXPECT_EQ(o.status, kFatalStatus);
      EXPECT_EQ(o.message, "velmo: injected failure in a band task");
      const std::size_t sites_done = fail_at > bands_per_site ? 1 : 0;
      EXPECT_EQ(o.records.size(), sites_done);
      EXPECT_TRUE(whole.output.starts_with(o.output)) << "output differs from the whole run's";
      EXPECT_EQ(o.output.empty(), sites_done == 0);
    }
  }
}

// ------------------------------------------------------------- the thread count

class ProgramThreadCount : public ::testing::Test {
 protected:
  test_support::SavedEnv saved_{"VELMO_THREADS"};
};

// The built program: the same console, status, error stream and files with one thread,
// two, and the default; a value that is not a positive integer adds one warning line and
// changes nothing else.
TEST_F(ProgramThreadCount, TheProgramWritesTheSameWhateverTheSetting) {
  ScratchDir dir;
  Scenario sc;
  sc.sites = {site_at(135.1, 9.0), site_at(134.95)};
  sc.areas = {small_area(0.8, 2), small_area(1.2, 1)};
  write_scenario(dir, sc, 9);

  auto run = [&dir](const char* value) {
    if (value) {
      ::setenv("VELMO_THREADS", value, 1);
    } else {
      ::unsetenv("VELMO_THREADS");
    }
    fs::remove(dir.path("out.dat"));
    return test_support::run_velmo_binary(dir, kAnswers, 300.0);
  };
  const test_support::RunResult one = run("1");
  ASSERT_FALSE(one.timed_out);
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.err, "");
  ASSERT_TRUE(one.files.count("out.dat"));
  for (const char* value : {"2", static_cast<const char*>(nullptr), "many"}) {
    const test_support::RunResult r = run(value);
    SCOPED_TRACE(value ? value : "(unset)");
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, one.status);
    EXPECT_EQ(r.out, one.out);
    EXPECT_TRUE(r.files == one.files) << "files differ";
    if (value && std::string(value) == "many") {
      EXPECT_TRUE(r.err.starts_with("velmo: VELMO_THREADS=\"many\"")) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

}  // namespace
}  // namespace velmo
