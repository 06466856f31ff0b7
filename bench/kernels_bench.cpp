// Times one FFT of 32768 points in each direction, on each instruction set the processor
// has (spectral/instruction_set.h; the program's default, the widest, as velmo_FFT), and
// one nonlinear_site_response call, and, as a yardstick, FFTW's in-place complex transform of the same size planned with
// FFTW_MEASURE, single thread. Each timed iteration starts from the same input (the copy
// is not timed). The summary at the end gives the ratio ours / FFTW per direction (the
// medians with --benchmark_repetitions=N).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/stop.h"
#include "spectral/fft.h"
#include "spectral/instruction_set.h"
#include "spectral/nonlinearity.h"

namespace {

using velmo::Cplx;
using velmo::kNfft;
using velmo::Spectrum;

std::unique_ptr<Spectrum> random_input(unsigned seed) {
  auto x = std::make_unique<Spectrum>();
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (Cplx& c : *x) c = {u(gen), u(gen)};
  return x;
}

void velmo_fft(benchmark::State& state, int ind, velmo::InstructionSet set) {
  const velmo::InstructionSet before = velmo::instruction_set();
  velmo::use_instruction_set(set);
  const auto in = random_input(1);
  auto x = std::make_unique<Spectrum>(*in);
  velmo::fft(kNfft, *x, ind);  // builds the tables outside the timing
  for (auto _ : state) {
    state.PauseTiming();
    *x = *in;
    state.ResumeTiming();
    velmo::fft(kNfft, *x, ind);
    benchmark::DoNotOptimize(x->data());
    benchmark::ClobberMemory();
  }
  velmo::use_instruction_set(before);
}

void fftw_measure(benchmark::State& state, int sign) {
  const auto in = random_input(1);
  fftw_complex* a = fftw_alloc_complex(kNfft);
  fftw_plan plan = fftw_plan_dft_1d(kNfft, a, a, sign, FFTW_MEASURE);  // overwrites a
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(a, in->data(), sizeof(Spectrum));
    state.ResumeTiming();
    fftw_execute(plan);
    benchmark::DoNotOptimize(a);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(a);
}

// A spectrum of unit magnitude in every element, onset 20 s into the record, so that
// almost every sample of every band goes through the decay.
void velmo_nonlinearity(benchmark::State& state) {
  const auto in = random_input(2);
  auto x = std::make_unique<Spectrum>(*in);
  for (auto _ : state) {
    state.PauseTiming();
    *x = *in;
    state.ResumeTiming();
    velmo::nonlinear_site_response(*x, 20.0, 0.8, 0.05, velmo::DT);
    benchmark::DoNotOptimize(x->data());
    benchmark::ClobberMemory();
  }
}

// Console output as usual, then the ratios of our transform to FFTW's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // With repetitions the median stands for the benchmark; otherwise its one run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double us =
          run.GetAdjustedRealTime() * 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Iteration ||
          (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"))
        micros_[run.run_name.str()] = us;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    // The goal, for the set the program uses: at most 1.2 x FFTW_MEASURE's time.
    const auto ratio = [this](const char* ours, const char* theirs, const char* what,
                              bool goal) {
      const auto a = micros_.find(ours), b = micros_.find(theirs);
      if (a == micros_.end() || b == micros_.end()) return;
      const double r = a->second / b->second;
      std::printf("FFT 32768 %-15s ours %8.1f us, FFTW_MEASURE %8.1f us, ratio %.2f%s\n", what,
                  a->second, b->second, r,
                  !goal ? "" : r <= 1.2 ? "  met (at most 1.2)" : "  NOT MET (at most 1.2)");
    };
    for (velmo::InstructionSet set : velmo::available_instruction_sets()) {
      const std::string name(velmo::instruction_set_name(set));
      const bool widest = set == velmo::available_instruction_sets().back();
      for (const char* dir : {"forward", "inverse"}) {
        const std::string what = std::string(dir) + (widest ? "" : " " + name);
        const std::string ours = widest ? std::string("velmo_FFT/") + dir
                                        : "velmo_FFT_" + name + "/" + dir;
        ratio(ours.c_str(), dir[0] == 'f' ? "fftw_measure/forward" : "fftw_measure/backward",
              what.c_str(), widest);
      }
    }
    std::printf("(velmo_FFT: %s, the instruction set the program uses here)\n",
                std::string(velmo::instruction_set_name(velmo::instruction_set())).c_str());
    const auto nl = micros_.find("velmo_NONLINEARITY");
    if (nl != micros_.end())
      std::printf("nonlinear_site_response one call %.1f ms\n", nl->second / 1e3);
  }

 private:
  std::map<std::string, double> micros_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::vector<velmo::InstructionSet> sets = velmo::available_instruction_sets();
  for (int ind : {-1, 1}) {
    const char* dir = ind == -1 ? "forward" : "inverse";
    for (velmo::InstructionSet set : sets) {
      const std::string name = set == sets.back()
                                   ? std::string("velmo_FFT/") + dir
                                   : "velmo_FFT_" + std::string(velmo::instruction_set_name(set)) +
                                         "/" + dir;
      benchmark::RegisterBenchmark(name.c_str(), velmo_fft, ind, set)
          ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(ind == -1 ? "fftw_measure/forward" : "fftw_measure/backward",
                                 fftw_measure, ind == -1 ? FFTW_FORWARD : FFTW_BACKWARD)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("velmo_NONLINEARITY", velmo_nonlinearity)
      ->Unit(benchmark::kMillisecond);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
