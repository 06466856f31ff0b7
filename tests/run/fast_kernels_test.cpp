// The fast arithmetic: each copy of the fast kernels against the exact routines they
// stand for, the nonlinear decays by recurrence, the copy chosen for the instruction set, and whole runs (the bundled
// example and seeded random changes of its values) against the exact run: every record
// within 1e-9 of its peak of the exact record.
#include "run/fast_kernels.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "run/driver.h"
#include "run/synthesis.h"
#include "source/fault_summation.h"
#include "source/superposition.h"
#include "spectral/instruction_set.h"
#include "spectral/nonlinearity.h"
#include "tests/support/given_values.h"
#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;

// The copies this processor runs.
std::vector<const FastKernels*> runnable_copies() {
  std::vector<const FastKernels*> out{&kScalarFastKernels};
  if (instruction_set_available(InstructionSet::kSse2)) out.push_back(&kSse2FastKernels);
  if (instruction_set_available(InstructionSet::kAvx2) && __builtin_cpu_supports("fma"))
    out.push_back(&kAvx2FastKernels);
  return out;
}

// The largest distance between a and b over `range`, over the largest modulus of a there.
double relative_distance(const Spectrum& a, const Spectrum& b, IndexRange range) {
  double diff = 0.0, size = 0.0;
  for (int k = range.begin; k < range.end; ++k) {
    diff = std::max(diff, std::hypot(a[k].re - b[k].re, a[k].im - b[k].im));
    size = std::max(size, std::hypot(a[k].re, a[k].im));
  }
  return diff / size;
}

TEST(FastKernels, FaultTermsAgreeWithTheExactSum) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // More elements than a piece of the kernel holds, and not a multiple of any width.
  std::vector<PathTerm> paths(301);
  for (PathTerm& p : paths) {
    const double r = 2.0 + 60.0 * u(rng);
    p = {r / 3.5 + 10.0 * u(rng), r - 1.0, 1.0 / r};
  }
  HalfSpectrum Q{};
  fault_quality_factors(DW, 100.0, 0.7, Q);
  for (const IndexRange range : {IndexRange{1, kNhalf}, IndexRange{5000, 5008}}) {
    const auto want = std::make_unique<Spectrum>();
    add_fault_terms(paths, 3.5, DW, Q, *want, range);
    for (const FastKernels* copy : runnable_copies()) {
      const auto got = std::make_unique<Spectrum>();
      copy->fault_terms(paths, 3.5, DW, Q, *got, range);
      EXPECT_LT(relative_distance(*want, *got, range), 1e-12)
          << copy->name << " over " << range.begin << ".." << range.end;
      EXPECT_EQ((*got)[range.begin - 1].re, 0.0);  // nothing outside the range
      EXPECT_EQ((*got)[range.end].re, 0.0);
    }
  }
}

TEST(FastKernels, SuperpositionTermsAgreeWithTheExactSum) {
  // 100, 300 and 900 terms, the last also in two blocks of weights (j0 > 1).
  for (const int NSUP : {2, 4, 10}) {
    const std::int64_t n = superposition_term_count(NSUP);
    std::vector<double> weight(static_cast<std::size_t>(n));
    superposition_weights(NSUP, 1, weight);
    const auto want = std::make_unique<Spectrum>();
    start_superposition(NSUP, *want, {0, kNhalf});
    add_superposition_terms(0.9, NSUP, DW, 1, weight, *want, {1, kNhalf});
    const std::size_t half = NSUP == 10 ? 451 : weight.size();
    const std::span<const double> all(weight);
    for (const FastKernels* copy : runnable_copies()) {
      const auto got = std::make_unique<Spectrum>();
      start_superposition(NSUP, *got, {0, kNhalf});
      copy->superposition_terms(0.9, NSUP, DW, 1, all.first(half), *got, {1, kNhalf});
      if (half < weight.size()) {
        copy->superposition_terms(0.9, NSUP, DW, 1 + static_cast<std::int64_t>(half),
                                  all.subspan(half), *got, {1, kNhalf});
      }
      EXPECT_LT(relative_distance(*want, *got, {1, kNhalf}), 1e-12)
          << copy->name << " NSUP " << NSUP;
      EXPECT_EQ((*got)[0].re, static_cast<double>(NSUP));
    }
  }
}

// The decays formed as decay_series goes, against those filled by decay_band: over the
// whole series and over a range that starts after the onset at a sample of its own.
TEST(FastDecays, AgreeWithTheFilledDecays) {
  NonlinearPlan exact(DT), fast(DT);
  fast.use_decay_recurrence();
  for (NonlinearPlan* p : {&exact, &fast}) p->set_site(12.3, 0.9, 0.07);
  std::vector<double> v(kNfft), want(kNfft), got(kNfft, -1.0);
  for (int i = 0; i < kNfft; ++i) v[i] = std::sin(0.001 * i) + 1.5;
  for (const int b : {0, NonlinearPlan::kBands - 1}) {
    for (const IndexRange r : {IndexRange{0, kNfft}, IndexRange{2001, 30002}}) {
      exact.decay_series(b, v.data(), want.data(), r);
      fast.decay_series(b, v.data(), got.data(), r);
      for (int i = r.begin; i < r.end; ++i) {
        ASSERT_NEAR(got[i], want[i], 1e-12 * std::fabs(want[i]) + 1e-240) << "band " << b << " at " << i;
      }
    }
  }
}

TEST(FastKernels, TheCopyFollowsTheInstructionSet) {
  const InstructionSet before = instruction_set();
  use_instruction_set(InstructionSet::kScalar);
  EXPECT_EQ(fast_kernels().name, "scalar");
  if (instruction_set_available(InstructionSet::kSse2)) {
    use_instruction_set(InstructionSet::kSse2);
    EXPECT_EQ(fast_kernels().name, "sse2");
  }
  if (instruction_set_available(InstructionSet::kAvx2)) {
    use_instruction_set(InstructionSet::kAvx2);
    EXPECT_EQ(fast_kernels().name, __builtin_cpu_supports("fma") ? "avx2" : "sse2");
  }
  use_instruction_set(before);
}

// ---------------------------------------------------------------- whole runs

// The bundled example's legacy files in a scratch folder.
void write_example(const ScratchDir& dir) {
  const fs::path ex = fs::path(VELMO_SOURCE_DIR) / "examples";
  for (const char* name : {"scenario.par", "fort.1", "fort.2", "fort.3", "fort.4"})
    fs::copy_file(ex / name, dir.path(name));
}

// Every record of a run of the files in `dir` with the given values.
std::vector<std::unique_ptr<Series>> run_records(const ScratchDir& dir, ParameterValues values,
                                                 std::vector<SiteParameters> sites,
                                                 SynthesisSettings settings) {
  std::vector<std::unique_ptr<Series>> records;
  const fs::path old = fs::current_path();
  fs::current_path(dir.work());
  std::string answers = "scenario.par\nout.dat\n";
  std::FILE* in = ::fmemopen(answers.data(), answers.size(), "r");
  std::ostringstream console;
  std::unique_ptr<Synthesis> synthesis;
  {
    const ConsoleRedirect redirect(console);
    run_velmo(in, [&](RunFiles& f, const SiteTable& t, int ISITE) {
      if (!synthesis)
        synthesis = std::make_unique<Synthesis>(f, t, GivenValues{&values, &sites}, settings);
      synthesis->site(ISITE);
      records.push_back(std::make_unique<Series>(synthesis->record()));
    });
  }
  std::fclose(in);
  fs::current_path(old);
  return records;
}

// The example's values (seed 0) or a seeded random change of them: the medium, each
// area's place, size, rupture and rise, each site's level and nonlinear correction.
void draw_values(unsigned seed, ParameterValues& p, std::vector<SiteParameters>& sites) {
  if (seed == 0) return;
  std::mt19937_64 rng(seed);
  auto u = [&rng](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  p.medium.BETA = u(3.2, 3.8);
  p.medium.Q0 = u(60.0, 200.0);
  p.medium.QN = u(0.0, 0.9);
  for (Area& a : p.areas) {
    a.HDEP = u(4.0, 15.0);
    a.STRIKE = u(0.0, 359.0);
    a.DIP = u(30.0, 90.0);
    a.M0 = a.M0 * u(0.3, 3.0);
    a.VR = u(2.5, 3.2);
    a.TAU = u(0.3, 2.5);
    a.TSHIFT = u(0.0, 4.0);
    a.NSUP = std::uniform_int_distribution<int>(1, 6)(rng);
  }
  for (SiteParameters& s : sites) {
    s.SFAC = u(0.8, 1.5);
    if (u(0.0, 1.0) < 0.5) s = {s.SFAC, u(3.0, 25.0), u(0.6, 1.3), u(0.0, 0.08)};
  }
}

class FastArithmetic : public ::testing::TestWithParam<unsigned> {};

TEST_P(FastArithmetic, EveryRecordWithinItsPeakTimesOneInABillionOfTheExactOne) {
  ScratchDir dir;
  write_example(dir);
  ParameterValues values = test_support::parameter_values_of(dir.read("scenario.par"));
  std::vector<SiteParameters> sites =
      test_support::site_parameters_of(dir.read("fort.4"), 8);
  draw_values(GetParam(), values, sites);
  SynthesisSettings fast{3};
  fast.arithmetic = Arithmetic::kFast;
  const auto want = run_records(dir, values, sites, SynthesisSettings{3});
  const auto got = run_records(dir, values, sites, fast);
  ASSERT_EQ(want.size(), 8u);
  ASSERT_EQ(got.size(), want.size());
  bool any_difference = false;
  for (std::size_t r = 0; r < want.size(); ++r) {
    double peak = 0.0, diff = 0.0;
    for (int k = 0; k < kNfft; ++k) {
      peak = std::max(peak, std::fabs((*want[r])[k]));
      diff = std::max(diff, std::fabs((*want[r])[k] - (*got[r])[k]));
    }
    ASSERT_GT(peak, 0.0) << "record " << r + 1;
    EXPECT_LE(diff, 1e-9 * peak) << "record " << r + 1;
    any_difference = any_difference || diff > 0.0;
  }
  EXPECT_TRUE(any_difference) << "the fast arithmetic gave the exact bits: not run?";
}

INSTANTIATE_TEST_SUITE_P(ExampleAndRandom, FastArithmetic, ::testing::Values(0u, 1u, 2u, 3u));

}  // namespace
}  // namespace velmo
