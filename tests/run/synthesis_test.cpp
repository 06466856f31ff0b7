// Whole runs of the built velmo on small scenarios made here, on a real record
// (where the shared data folder is present) and on the bundled example.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/grid.h"
#include "records/stream.h"
#include "records/waveform_record.h"
#include "source/coord.h"
#include "spectral/fft.h"
#include "tests/support/scenario_files.h"
#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

using test_support::RunResult;
using test_support::ScratchDir;
namespace fs = std::filesystem;

// These two lines answer the program's two prompts in order: the parameter file to read, then the
// output file to write. Both must match the names that Scenario::run() writes and that the tests
// look up in RunResult::files.
const std::string kAnswers = "scenario.par\nout.dat\n";
const std::string kPrompts =
    " INPUT FILE NAME(WITHIN 80 LETTERS)?\n OUTPUT FILE NAME(WITHIN 80 LETTERS)?\n";

// One spectrum record: flat amplification `level`, DFREC as typed.
std::string spectrum_record(double level, const char* step = "  0.003052", int count = kNhalf) {
  // The step is pasted in as text, not formatted from a number, so a case controls the exact
  // digits the program reads. It must fill ten columns to keep the count in its own five.
  char head[32];
  std::snprintf(head, sizeof head, "    0%s%5d\n", step, count);
  // The header's count and the number of values come from the same argument, so a record with an
  // unusual count is still consistent in itself and can be read to its end.
  return test_support::spectrum_record(head, "AMPLIFICATION", std::vector<double>(count, level));
}

// One waveform record with header integers IHD2 and IHD4 and the given samples.
std::string waveform_record(const std::vector<double>& samples, double dt = 0.01, int ihd2 = 7,
                            int ihd4 = 5, int ndata = -1) {
  // Header values are recognisable by position: integers run 1 to 20 and reals 0, 0.5, 1.0 and so
  // on. The medium-only test finds them again in the output, for instance IHEAD[19] == 20.
  std::vector<int> ihead(20);
  std::vector<double> rhead(20);
  for (int i = 0; i < 20; ++i) {
    ihead[i] = i + 1;
    rhead[i] = 0.5 * i;
  }
  // A negative ndata means the header states the real number of samples.
  return test_support::waveform_record(
      test_support::waveform_header(0, ihd2, ndata < 0 ? static_cast<int>(samples.size()) : ndata,
                                    ihd4, dt),
      "OBSERVED RECORD TITLE", ihead, rhead, samples);
}

// A broadband pulse at t0 seconds (the kind of record the example uses).
std::vector<double> pulse(int n = 2048, double t0 = 3.0) {
  // Sums eight Ricker wavelets centred on t0, with peak frequencies spaced evenly in logarithm
  // from 0.4 Hz (m = 0) to 12 Hz (m = 7). At the default t0 of 3 s they all peak together at
  // sample 300, giving 8 × 20 = 160.
  std::vector<double> w(n);
  for (int i = 0; i < n; ++i) {
    for (int m = 0; m < 8; ++m) {
      const double f = 0.4 * std::pow(30.0, m / 7.0);
      const double x = std::pow(M_PI * f * (i * 0.01 - t0), 2);
      // Past x = 50 the exponential is below 1e-21, so leaving the term out does not change the
      // sum noticeably.
      if (x < 50) w[i] += 20.0 * (1.0 - 2.0 * x) * std::exp(-x);
    }
  }
  return w;
}

// The 3.500 is the wave speed by which the phase and first-arrival checks below divide distances.
// Used alone, this line is a complete parameter file with no areas.
const char* kMedium = "   2.700   3.500 100.000   0.700\n";
// One 2 km × 2 km area of 2 × 2 elements, 8 km deep under (135.0, 35.0).
std::string area(const char* tshift = "   0.000", const char* nsup = "    2",
                 const char* counts = "    2    2") {
  // The arguments are pasted into fixed columns, so replacements must keep their widths: 8
  // characters for tshift, 5 for nsup and 10 for counts.
  return std::string(" 135.000  35.000   8.000   2.000   2.000   1.000   1.000  30.000  70.000\n") +
         " 1.0E+23   2.800   0.500" + tshift + "\n" + counts + nsup + "\n";
}

// Holds the input files as plain text. The constructor fills them with a consistent set, a test
// then overwrites the member it is about, and run() writes whatever is there at that moment.
struct Scenario {
  std::string par = std::string(kMedium) + area();
  std::string fort1, fort2, fort3, fort4;
  explicit Scenario(int sites = 1) {
    // Four blanks and one digit make the five-column count, so this holds for fewer than ten
    // sites.
    fort3 = "    " + std::to_string(sites) + "\n";
    for (int s = 0; s < sites; ++s) {
      // Level, IHD2 and IHD4 differ from site to site (1.0, 7, 5, then 1.5, 8, 6), so a record
      // written for the wrong site would show in the output.
      fort1 += spectrum_record(1.0 + 0.5 * s);
      fort2 += waveform_record(pulse(), 0.01, 7 + s, 5 + s);
      // One digit is appended for each of the first three sites: 135.02, 135.05, 135.08. The phase
      // test repeats the first site's position, 135.02 and 35.010, as numbers, so the two must
      // change together.
      fort3 += " 135.0" + std::to_string(2 + 3 * s) + "  35.010   0.000\n";
      fort4 += "   1.000\n";
    }
  }
  RunResult run(const ScratchDir& dir) const {
    dir.write("scenario.par", par);
    dir.write("fort.1", fort1);
    dir.write("fort.2", fort2);
    dir.write("fort.3", fort3);
    dir.write("fort.4", fort4);
    return test_support::run_velmo_binary(dir, kAnswers);
  }
};

// Reads every record of an output file with the program's own reader.
std::vector<std::unique_ptr<WaveformRecord>> records(const std::string& text) {
  std::vector<std::unique_ptr<WaveformRecord>> out;
  Stream in(102, "out.dat");
  in.attach_text(text);
  // Reading goes on until a record comes back with a nonzero ISTAT; that one is dropped. An empty
  // output therefore gives an empty vector, which the stop cases with 0 records rely on.
  for (;;) {
    auto r = std::make_unique<WaveformRecord>(read_waveform_record(in));
    if (r->ISTAT != 0) break;
    out.push_back(std::move(r));
  }
  return out;
}

double peak(std::span<const double> s) {
  double m = 0.0;
  // std::max keeps m when the comparison with a NaN is false, so NaN samples are skipped here and
  // the result cannot stand in for an isfinite check. An empty span gives 0.
  for (double v : s) m = std::max(m, std::fabs(v));
  return m;
}

// The progress lines of the first `n` of `total` sites.
std::string progress(int n, int total = 0) {
  // The program prints a site's line before checking that site's inputs, so a stop at the second
  // of two sites shows progress(2), and a stop at the first shows progress(1, 2), the single line
  // "  1/  2".
  std::string out;
  for (int i = 1; i <= n; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d/%3d\n", i, total ? total : n);
    out += buf;
  }
  return out;
}

TEST(Synthesis, MediumOnlyGivesZerosWithTheObservedHeader) {
  ScratchDir dir;
  Scenario sc(2);
  sc.par = kMedium;
  const RunResult r = sc.run(dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kPrompts + progress(2));
  const std::string& out = r.files.at("out.dat");
  // Five fields of eight columns plus the line end make the 42 characters. The length is the
  // grid's 32768, not the 2048 samples that were read.
  EXPECT_EQ(out.substr(0, 42), "       0       7   32768       5   0.010\r\n");
  EXPECT_EQ(out.substr(42, 23), "OBSERVED RECORD TITLE  ");
  EXPECT_NE(out.find("\r\n       0       8   32768       6   0.010\r\n"), std::string::npos);
  EXPECT_NE(out.find("     0.00000000     0.50000000     1.00000000"), std::string::npos);
  const auto recs = records(out);
  ASSERT_EQ(recs.size(), 2u);
  for (const auto& rec : recs) {
    EXPECT_EQ(rec->NDATA, 32768);
    EXPECT_EQ(rec->IHEAD[19], 20);
    EXPECT_EQ(peak(rec->WAVE), 0.0);
  }
  EXPECT_NE(out.find("     0.00000000     0.00000000     0.00000000\r\n"), std::string::npos);
  // peak() takes absolute values and -0.0 compares equal to 0.0, so the sign of a zero can be seen
  // only in the text. The search works because no header value or title here holds a minus.
  EXPECT_EQ(out.find('-'), std::string::npos);  // no "-0.00000000"
}

TEST(Synthesis, RecordHasTheGridLayoutWhateverTheObservedLength) {
  ScratchDir dir;
  Scenario sc;
  sc.fort2 = waveform_record(pulse(1000));
  const RunResult r = sc.run(dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& out = r.files.at("out.dat");
  // The line count follows from the 32768 samples of the grid; the 1000 observed samples have no
  // influence on it.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6562);
  const auto recs = records(out);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]->NDATA, 32768);
  EXPECT_EQ(recs[0]->IHD4, 5);  // the value read from fort.2, not the smoothing half-width
  EXPECT_GT(peak(recs[0]->WAVE), 1.0);
  for (double v : recs[0]->WAVE) ASSERT_TRUE(std::isfinite(v));
}

// Each row: what is changed in a one- or two-site scenario, the console after the
// prompts, and how many records the output must hold.
struct StopCase {
  // Becomes part of the test's name through the generator below, so it must be unique and made of
  // letters, digits or underscores.
  const char* name;
  std::function<void(Scenario&)> change;
  std::string console;
  std::size_t records;
};

// The grid's frequency step is 1 / 327.68 s = 0.00305176 Hz. The usual 0.003052 is off by less
// than 0.01 percent, while 0.0031 is off by about 1.6 percent and is refused.
std::vector<StopCase> stop_cases() {
  return {
      {"Fort1StepWithinOnePercent", [](Scenario&) {}, progress(2), 2},
      {"Fort1StepTooLarge",
       [](Scenario& s) { s.fort1 = spectrum_record(1.0, "    0.0031") + spectrum_record(1.0); },
       progress(1, 2) + " error in fort.1\n", 0},
      {"Fort1With16384Values",
       [](Scenario& s) {
         // One value fewer than the default kNhalf. Header and data agree, so the record reads
         // normally and it is the check on the count that stops the run.
         s.fort1 = spectrum_record(1.0, "  0.003052", 16384) + spectrum_record(1.0);
       },
       progress(1, 2) + " error in fort.1\n", 0},
      {"Fort2SampledAt0005",
       [](Scenario& s) { s.fort2 = waveform_record(pulse(), 0.005) + waveform_record(pulse()); },
       progress(1, 2) + " error in fort.2\n", 0},
      {"Fort2With40000Samples",
       [](Scenario& s) { s.fort2 = waveform_record(pulse(40000)) + waveform_record(pulse()); },
       progress(1, 2) + " error in fort.2\n", 0},
      {"SecondFort2SampledAt002",
       [](Scenario& s) { s.fort2 = waveform_record(pulse()) + waveform_record(pulse(), 0.02); },
       progress(2) + " error in fort.2\n", 1},
      {"Fort1HasOneRecordForTwoSites", [](Scenario& s) { s.fort1 = spectrum_record(1.0); },
       progress(2) + " error in fort.1\n", 1},
      {"Fort2HasOneRecordForTwoSites", [](Scenario& s) { s.fort2 = waveform_record(pulse()); },
       progress(2) + " error in fort.2\n", 1},
  };
}

class SiteChecks : public ::testing::TestWithParam<StopCase> {};

TEST_P(SiteChecks, StopAtTheRightSiteKeepingEarlierRecords) {
  const StopCase& c = GetParam();
  ScratchDir dir;
  Scenario sc(2);
  c.change(sc);
  const RunResult r = sc.run(dir);
  // A failed input check is an ordinary end of the run: the message goes to the console, the
  // status is 0 and the error stream stays empty. A conversion error, tested further down, ends
  // with a nonzero status instead.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kPrompts + c.console);
  // at() throws if the file is missing, so out.dat must exist even when the first site is the one
  // that stops.
  const auto recs = records(r.files.at("out.dat"));
  EXPECT_EQ(recs.size(), c.records);
  if (c.records > 0) {
    // The earlier site's record is the one a clean run writes.
    ScratchDir clean_dir;
    const RunResult clean = Scenario(2).run(clean_dir);
    const std::string& out = r.files.at("out.dat");
    // Comparing only the first out.size() bytes is enough because the cases that keep a record
    // leave the first site's inputs exactly as the constructor wrote them.
    EXPECT_EQ(clean.files.at("out.dat").substr(0, out.size()), out);
  }
}

INSTANTIATE_TEST_SUITE_P(Synthesis, SiteChecks, ::testing::ValuesIn(stop_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Synthesis, Fort2IsReadBeforeTheFort1Checks) {
  // fort.1 fails its count test, but fort.2's bad sample ends the run first.
  ScratchDir dir;
  Scenario sc;
  sc.fort1 = spectrum_record(1.0, "  0.003052", 16384);
  std::string bad = waveform_record(pulse(10));
  // Starting the search at size - 2 steps over the final newline and finds the start of the last
  // line. The replacement is 15 characters, one sample field, so the rest of the layout stays as
  // it was.
  bad.replace(bad.rfind("\n", bad.size() - 2) + 1, 15, "    not-a-value");
  sc.fort2 = bad;
  const RunResult r = sc.run(dir);
  EXPECT_NE(r.status, 0);
  // If the count check came first, the console would also hold " error in fort.1" and the status
  // would be 0.
  EXPECT_EQ(r.out, kPrompts + progress(1));
  EXPECT_NE(r.err.find("input conversion error: unit 2, file \"fort.2\""), std::string::npos)
      << r.err;
}

TEST(Synthesis, NonlinearityRunsOnlyForAPositiveOnset) {
  std::string out[3];
  // Only the second field, the onset, differs between the three lines, so a difference in the
  // output can come from nothing else.
  const char* lines[3] = {"   1.000   0.000   0.800   0.050\n",
                          "   1.000  -1.000   0.800   0.050\n",
                          "   1.000   0.500   0.800   0.050\n"};
  for (int i = 0; i < 3; ++i) {
    ScratchDir dir;
    Scenario sc;
    sc.fort4 = lines[i];
    const RunResult r = sc.run(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    out[i] = r.files.at("out.dat");
  }
  EXPECT_EQ(out[0], out[1]);  // zero and negative onsets both skip the correction
  EXPECT_NE(out[0], out[2]);
}

TEST(Synthesis, TwoIdenticalAreasGiveTwiceOne) {
  ScratchDir one_dir, two_dir;
  Scenario one, two;
  two.par = std::string(kMedium) + area() + area();
  const RunResult a = one.run(one_dir), b = two.run(two_dir);
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  const auto ra = records(a.files.at("out.dat")), rb = records(b.files.at("out.dat"));
  const double scale = peak(ra[0]->WAVE);
  // Makes sure there is a real signal to compare; two records of zeros would satisfy the doubling
  // below.
  ASSERT_GT(scale, 1.0);
  for (int k = 0; k < kNfft; ++k) {
    // Samples are printed to 8 decimals, so rounding alone can put the two sides 1.5e-8 apart:
    // 1e-8 from the doubled value and 0.5e-8 from the other. With scale above 1 the tolerance is
    // at least 3e-8.
    ASSERT_NEAR(rb[0]->WAVE[k], 2.0 * ra[0]->WAVE[k], 2e-8 * scale + 1e-8) << k;
  }
}

TEST(Synthesis, StartTimeShiftDelaysTheRecordCircularly) {
  ScratchDir a_dir, b_dir;
  Scenario a, b;
  a.par = std::string(kMedium) + area("   0.000");
  b.par = std::string(kMedium) + area("  40.000");  // 40 s = 4000 samples of DT (to 1e-7 s)
  const RunResult ra = a.run(a_dir), rb = b.run(b_dir);
  ASSERT_EQ(ra.status, 0);
  ASSERT_EQ(rb.status, 0);
  const auto x = records(ra.files.at("out.dat")), y = records(rb.files.at("out.dat"));
  const double scale = peak(x[0]->WAVE);
  for (int k = 0; k < kNfft; ++k) {
    // The index wraps because a shift applied on the periodic grid carries the end of the record
    // round to its start: sample 30000 lands at 34000 - 32768 = 1232.
    ASSERT_NEAR(y[0]->WAVE[(k + 4000) % kNfft], x[0]->WAVE[k], 1e-4 * scale) << k;
  }
}

// ---------------------------------------------------------------------------
// A real accelerogram as the observed record: the synthetic keeps its phase.

std::vector<double> load_samples(const fs::path& p) {
  std::vector<double> v;
  std::FILE* f = std::fopen(p.c_str(), "r");
  // A file that cannot be opened gives an empty vector, and reading stops at the first text that
  // is not a number. The caller's size check catches both.
  if (!f) return v;
  double x;
  while (std::fscanf(f, "%lf", &x) == 1) v.push_back(x);
  std::fclose(f);
  return v;
}

// One element at the rupture start point synthesised with `obs` as the observed record:
// the synthetic's Fourier phase is the record's, delayed by the element's travel time,
// at every frequency where the record has energy.
void expect_phase_follows_record(const std::vector<double>& obs) {
  ScratchDir dir;
  Scenario sc;
  sc.fort2 = waveform_record(obs);
  // One element centred on the rupture start point: no rupture delay.
  sc.par = std::string(kMedium) +
           " 135.000  35.000   8.000   2.000   2.000   1.000   1.000  30.000  70.000\n"
           " 1.0E+23   2.800   0.500   1.500\n    1    1    1\n";
  const RunResult r = sc.run(dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto recs = records(r.files.at("out.dat"));
  ASSERT_EQ(recs.size(), 1u);

  double xs, ys, zs;
  to_fault_frame(135.0, 35.0, 8.0, 30.0, 70.0, 135.02, 35.01, 0.0, xs, ys, zs);
  // The expected delay is a fixed 10 s lead, which the first-arrival check of the example also
  // adds, plus the travel time at 3.5 km/s and the area's shift of 1.5 s. The depth of 8 km alone
  // accounts for about 2.3 s of travel.
  const double delay = 10.0 + std::sqrt(xs * xs + ys * ys + zs * zs) / 3.5 + 1.5;

  auto syn = std::make_unique<Spectrum>();
  auto rec = std::make_unique<Spectrum>();
  for (int k = 0; k < kNfft; ++k) {
    (*syn)[k] = {recs[0]->WAVE[k], 0.0};
    (*rec)[k] = {k < static_cast<int>(obs.size()) ? obs[k] : 0.0, 0.0};
  }
  fft(kNfft, *syn, -1);
  fft(kNfft, *rec, -1);
  double amax = 0.0;
  // Starts at k = 1 so that a constant offset in the record cannot set the level against which the
  // other frequencies are judged weak.
  for (int k = 1; k < kNhalf; ++k) amax = std::max(amax, std::hypot((*rec)[k].re, (*rec)[k].im));
  int checked = 0, close = 0;
  for (int k = 66; k < 2600; ++k) {  // 0.2 Hz to 7.9 Hz, below the high-cut taper
    // At a frequency with little energy, small rounding errors turn the phase by a large angle, so
    // those below 1 percent of the largest are left out.
    if (std::hypot((*rec)[k].re, (*rec)[k].im) < 1e-2 * amax) continue;
    const double omega = k * DW;
    // With the transform's sign of -1 a delay lowers the phase by omega * delay; adding it back
    // should leave a multiple of 2π.
    double d = std::atan2((*syn)[k].im, (*syn)[k].re) - std::atan2((*rec)[k].im, (*rec)[k].re) +
               omega * delay;
    // Folds the difference into -π to π. This is needed because omega * delay reaches hundreds of
    // radians while atan2 gives angles within one turn.
    d = std::remainder(d, 2.0 * M_PI);
    ++checked;
    if (std::fabs(d) < 1e-3) ++close;
  }
  // Of the 2534 frequencies in the loop, more than 500 must pass the energy test; otherwise the
  // equality below could hold with next to nothing checked.
  ASSERT_GT(checked, 500);
  EXPECT_EQ(close, checked);
}

// A broadband record made here: seeded noise under a build-up and decay envelope.
std::vector<double> made_record() {
  std::vector<double> v(12000);
  std::uint64_t state = 20270105;
  for (std::size_t k = 0; k < v.size(); ++k) {
    // Unsigned arithmetic wraps modulo 2^64 by definition, so the sequence, and with it the
    // record, is repeatable from the fixed seed.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the upper 53 bits, which a double holds exactly. Dividing by 2^53 gives a
    // value from 0 up to but not including 1, and u is centred on zero.
    const double u = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
    const double t = k * 0.01;
    // The envelope t * exp(-t / 15) is largest at 15 s, where samples stay within about 276 either
    // way.
    v[k] = 100.0 * u * t * std::exp(-t / 15.0);
  }
  return v;
}

TEST(Synthesis, PhaseFollowsTheObservedRecord) {
  expect_phase_follows_record(made_record());
}

TEST(Synthesis, PhaseFollowsARealRecord) {
  const fs::path data =
      fs::path(VELMO_SOURCE_DIR) / ".." / "shared" / "data" / "nisqually2001_GS_SEW_HN1.txt";
  if (!fs::exists(data)) GTEST_SKIP() << "no " << data << " (the real records are not here)";
  const std::vector<double> obs = load_samples(data);
  ASSERT_GT(obs.size(), 10000u);
  expect_phase_follows_record(obs);
}

// ---------------------------------------------------------------------------
// The bundled example: physically sensible records.

TEST(Synthesis, BundledExampleIsPhysicallySensible) {
  const fs::path ex = fs::path(VELMO_SOURCE_DIR) / "examples";
  ScratchDir dir;
  for (const char* name : {"scenario.par", "fort.1", "fort.2", "fort.3", "fort.4"}) {
    dir.write(name, test_support::read_file(ex / name));
  }
  const RunResult r = test_support::run_velmo_binary(dir, kAnswers, 600.0);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto recs = records(r.files.at("out.dat"));
  ASSERT_EQ(recs.size(), 8u);

  // Site positions and the two areas, as in examples/.
  const double site[8][2] = {{135.050, 35.020}, {135.150, 35.130}, {134.960, 35.120},
                             {135.160, 34.930}, {134.830, 34.980}, {135.290, 34.820},
                             {135.300, 35.330}, {135.470, 34.650}};
  struct Ar {
    double lon, lat, dep, len, wid, hx, hy, tshift;
    int nl, nw;
  };
  // These numbers repeat the example's input files, as do the strike of 40 and dip of 80 passed
  // below, so a change to the example has to be made here too.
  const Ar areas[2] = {{135.040, 35.010, 12.0, 16.0, 10.0, 4.0, 3.0, 0.0, 8, 5},
                       {135.130, 35.090, 10.0, 12.0, 8.0, 2.0, 2.0, 2.5, 6, 4}};
  std::vector<double> peaks;
  for (int s = 0; s < 8; ++s) {
    const std::vector<double>& w = recs[s]->WAVE;
    for (double v : w) ASSERT_TRUE(std::isfinite(v)) << "site " << s + 1;
    const double pk = peak(w);
    peaks.push_back(pk);
    double tmin = 1e30;
    for (const Ar& a : areas) {
      double xs, ys, zs;
      to_fault_frame(a.lon, a.lat, a.dep, 40.0, 80.0, site[s][0], site[s][1], 0.0, xs, ys, zs);
      for (int i = 1; i <= a.nl; ++i) {
        for (int j = 1; j <= a.nw; ++j) {
          // Element centres measured from the rupture start point. Along the first area, elements
          // are 16 / 8 = 2 km long, so x runs from -4 + 1 = -3 km to -4 + 15 = 11 km.
          const double x = -a.hx + a.len / a.nl * (i - 0.5), y = -a.hy + a.wid / a.nw * (j - 0.5);
          const double R = std::sqrt(zs * zs + (xs - x) * (xs - x) + (ys - y) * (ys - y));
          // The time the rupture takes to reach an element is left out. It could only delay the
          // arrival, so tmin is a lower bound and the quiet stretch tested below is not too long.
          tmin = std::min(tmin, R / 3.5 + a.tshift);
        }
      }
    }
    const int first = static_cast<int>((10.0 + tmin) / DT);
    double early = 0.0;
    for (int k = 0; k < first; ++k) early = std::max(early, std::fabs(w[k]));
    EXPECT_LT(early, 0.01 * pk) << "site " << s + 1 << ", first arrival " << 10.0 + tmin << " s";

    // Nothing above the 12 Hz cut but the transform's residue.
    auto sp = std::make_unique<Spectrum>();
    for (int k = 0; k < kNfft; ++k) (*sp)[k] = {w[k], 0.0};
    fft(kNfft, *sp, -1);
    double amax = 0.0, above = 0.0;
    for (int k = 1; k < kNhalf; ++k) {
      const double a = std::hypot((*sp)[k].re, (*sp)[k].im);
      amax = std::max(amax, a);
      // With a step of about 0.0030518 Hz, k = 3932 lies at 11.9995 Hz and is not counted; k =
      // 3933, at 12.0026 Hz, is the first that is.
      if ((k * DF) > 12.0 + 1e-6) above = std::max(above, a);
    }
    EXPECT_LT(above, 1e-6 * amax) << "site " << s + 1;
  }
  // Sites 1, 4, 6 and 8 lie on a line leading away from the fault.
  EXPECT_GT(peaks[0], peaks[3]);
  EXPECT_GT(peaks[3], peaks[5]);
  EXPECT_GT(peaks[5], peaks[7]);
  // Together with the ordering above, this puts all four peaks above 1, so the decay is not
  // measured on near-zero records.
  EXPECT_GT(peaks[7], 1.0);
}

// ---------------------------------------------------------------------------
// Regression fixture: inputs and the exact bytes they must give.

TEST(Synthesis, RegressionFixtureIsReproducedByteForByte) {
  const fs::path fx = fs::path(VELMO_SOURCE_DIR) / "tests" / "run" / "fixtures" / "regression";
  ScratchDir dir;
  for (const char* name : {"scenario.par", "fort.1", "fort.2", "fort.3", "fort.4"}) {
    dir.write(name, test_support::read_file(fx / name));
  }
  const RunResult r = test_support::run_velmo_binary(dir, kAnswers, 600.0);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, test_support::read_file(fx / "console.txt"));
  const std::string expected = test_support::read_file(fx / "expected.out");
  const std::string& got = r.files.at("out.dat");
  // Must come before the comparison: this form of std::mismatch takes no end for the second range
  // and would read past a shorter expected text.
  ASSERT_EQ(got.size(), expected.size());
  const auto diff = std::mismatch(got.begin(), got.end(), expected.begin());
  EXPECT_TRUE(diff.first == got.end()) << "first difference at byte " << (diff.first - got.begin());
}

}  // namespace
}  // namespace velmo
