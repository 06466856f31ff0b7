// The floor of a scenario: the evaluations that no schedule giving the same bits can
// avoid, counted from the scenario's files and timed on this machine, one thread.
//
//   floor_bench DIR PARFILE [THREADS]
//
// reads DIR/PARFILE (the parameter file), DIR/fort.3 and DIR/fort.4 with the program's
// own readers, prints one line per kind of evaluation (count, time of one, total) and a
// line "floor SECONDS". Only the calls of the mathematical library and the transforms
// are counted: the arithmetic around them (products, quotients, sums) is what a
// schedule adds to the floor. With THREADS, the same timings run on THREADS threads at
// once, each on its own arguments and arrays, and a last line "floor_threads THREADS
// SECONDS" gives the floor's work spread evenly over them at the speed each thread then
// has: what the machine itself allows with every one of those threads busy.
//
// Why each count is unavoidable (what the factor depends on decides how often it must
// be evaluated; a value is never evaluated twice for the same arguments):
//   - fault_transfer_function: the cosine and sine of ω·t and the attenuation exp(−((((Rij −
//   R0)·ω)/2)/Q)/β)
//     depend on the element's delay t and distance Rij, which depend on the site, the
//     area and the element, and on the frequency: sites × areas × NL·NW × 16384 of each.
//   - superposition_correction: the cosine and sine of its term depend on j, ω and TAU (not on the
//   site):
//     (NSUP − 1)·100·16384 per distinct (TAU, NSUP) of the parameter file; the real
//     exponential depends on j and NSUP only: (NSUP − 1)·100 of them.
//   - nonlinear_site_response: its 98 inverse transforms and one forward transform work on the
//     element spectrum, which depends on the site and the area: 99 per site and area
//     with the correction on. Its decays exp(−((WC·DAMP)·(t − TNL))) depend on the
//     site's TNL and DAMP, the band and the sample (not the area): 98 × (samples after
//     the onset) per distinct (TNL, DAMP).
//   - The record spectrum and the synthetic record: one forward and one inverse
//     transform per site.
//   - Tables that depend only on the grid or the medium (source_spectrum's two powers and
//     exponential, fault_transfer_function's Q, the 10 s delay's cosine and sine): 16384 each per
//     distinct medium or per run; listed for completeness.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/grid.h"
#include "records/fields.h"
#include "records/site_table.h"
#include "records/stream.h"
#include "run/parameter_file.h"
#include "source/coord.h"
#include "source/fault_summation.h"
#include "spectral/fft.h"

namespace {

using namespace velmo;
using Clock = std::chrono::steady_clock;

constexpr int kFreq = kNhalf - 1;  // frequency elements 2..16385
constexpr int kBands = 98;
constexpr int kSampleArgs = 1 << 20;  // arguments timed per kind
volatile double g_sink = 0.0;

// Best of three passes of f over the arguments, in nanoseconds per call.
template <typename F>
double time_calls(const std::vector<double>& args, F f) {
  double best = 1e300;
  for (int rep = 0; rep < 3; ++rep) {
    double acc = 0.0;
    const auto t0 = Clock::now();
    for (double x : args) acc += f(x);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    g_sink = g_sink + acc;
    best = std::min(best, ns / static_cast<double>(args.size()));
  }
  return best;
}

double sincos_call(double x) {
  double s, c;
  ::sincos(x, &s, &c);
  return s + c;
}
double exp_call(double x) {
  return std::exp(x);
}
double pow_call(double x) {
  return std::pow(x, 0.7);
}

// Best of three passes of `count` transforms in direction ind, microseconds each.
double time_fft(int ind, int count) {
  auto x = std::make_unique<Spectrum>();
  auto work = std::make_unique<FftWork>();
  for (int k = 0; k < kNfft; ++k) x->at(k) = {std::sin(0.001 * k * k), std::cos(0.37 * k)};
  fft(kNfft, *x, ind, *work);  // tables built outside the timing
  double best = 1e300;
  for (int rep = 0; rep < 3; ++rep) {
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i) fft(kNfft, *x, ind, *work);
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    best = std::min(best, us / count);
  }
  g_sink = g_sink + (*x)[7].re;
  return best;
}

struct Line {
  const char* what;
  double count;
  double each;  // seconds
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: floor_bench DIR PARFILE [THREADS]\n");
    return 1;
  }
  const std::string dir = argv[1];

  // The scenario, read as the program reads it.
  Stream unit3(3, dir + "/fort.3"), unit4(4, dir + "/fort.4"), unit101(101, dir + "/" + argv[2]);
  std::vector<Area> areas;
  Medium md;
  std::int32_t NSITE = 0;
  SiteArray SLON{}, SLAT{}, SDEP{};
  std::vector<SiteParameters> site(kMaxSite);
  try {
    unit3.open_input();
    unit4.open_input();
    unit101.open_input();
    read_site_table(unit3, NSITE, SLON, SLAT, SDEP);
    for (int s = 0; s < NSITE; ++s) read_site_parameters(unit4, site[s]);
    ParameterPass pass(unit101);
    md = pass.medium();
    Area a;
    while (pass.next(a)) areas.push_back(a);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "floor_bench: %s\n", e.what());
    return 1;
  }

  // Counts.
  double sum2 = 0.0, sum1_trig = 0.0, sum1_exp = 0.0, nl_inverse = 0.0, nl_forward = 0.0;
  double decays = 0.0;
  std::set<std::pair<double, int>> rise;
  for (const Area& a : areas) {
    sum2 += static_cast<double>(NSITE) * a.NL * a.NW * kFreq;
    if (rise.insert({a.TAU, a.NSUP}).second && a.NSUP >= 2) {
      sum1_trig += (a.NSUP - 1) * 100.0 * kFreq;
      sum1_exp += (a.NSUP - 1) * 100.0;
    }
  }
  std::set<std::pair<double, double>> onsets;
  for (int s = 0; s < NSITE; ++s) {
    if (!(site[s].TNL > 0.0)) continue;
    nl_inverse += 98.0 * static_cast<double>(areas.size());
    nl_forward += static_cast<double>(areas.size());
    if (onsets.insert({site[s].TNL, site[s].DAMP}).second) {
      int after = 0;
      for (int I = 1; I <= kNfft; ++I) after += static_cast<double>(I) * DT > site[s].TNL;
      decays += 98.0 * after;
    }
  }
  const double tables = areas.empty() ? 0.0 : 16384.0;

  // Representative arguments: those of the scenario's sites and areas, in the order the
  // loops meet them (for fault_transfer_function and superposition_correction each frequency takes
  // every element or term in turn), over windows of consecutive frequencies spread across the band.
  std::vector<double> trig2, exp2, trig1, expd, powq;
  constexpr int kWindows = 16;
  auto window_start = [](int i) { return 2 + i * ((kNhalf - 2) / kWindows); };
  if (!areas.empty()) {
    std::vector<PathTerm> paths;
    const std::size_t per_area = kSampleArgs / (static_cast<std::size_t>(NSITE) * areas.size()) + 1;
    for (int s = 0; s < NSITE; ++s) {
      for (const Area& a : areas) {
        double XS, YS, ZS;
        to_fault_frame(a.HLON, a.HLAT, a.HDEP, a.STRIKE, a.DIP, SLON[s], SLAT[s], SDEP[s], XS, YS,
                       ZS);
        paths.resize(static_cast<std::size_t>(a.NL) * a.NW);
        fault_path_terms(md.BETA, a.FLEN, a.FWID, a.HX, a.HY, a.NL, a.NW, a.TSHIFT, 1.0, a.VR, XS,
                         YS, ZS, 0, paths);
        const int width = static_cast<int>(per_area / (kWindows * paths.size())) + 1;
        for (int win = 0; win < kWindows; ++win) {
          for (int k = window_start(win); k < window_start(win) + width && k <= kNhalf; ++k) {
            const double w = static_cast<double>(k - 1) * DW;
            const double f = w / 2.0 / PI;
            const double Q = std::pow(f, md.QN) * md.Q0;
            for (const PathTerm& p : paths) {
              trig2.push_back(-(1.0 * w * p.t));
              exp2.push_back(-((((p.rel * w) / 2.0) / Q) / md.BETA));
            }
          }
        }
      }
    }
    for (const Area& a : areas) {
      if (a.NSUP < 2) continue;
      const double rsup = 1.0 / (a.NSUP - 1), rsplit = 1.0 / 100.0;
      const int nterm = (a.NSUP - 1) * 100;
      const int width = kSampleArgs / (static_cast<int>(areas.size()) * kWindows * nterm) + 1;
      for (int win = 0; win < kWindows; ++win) {
        for (int k = window_start(win); k < window_start(win) + width && k <= kNhalf; ++k) {
          const double wt = (static_cast<double>(k - 1) * DW) * a.TAU;
          for (int j = 1; j <= nterm; ++j) trig1.push_back(-((((j - 1.0) * wt) * rsup) * rsplit));
        }
      }
    }
    for (int k = 2; k <= kNhalf; ++k) powq.push_back(static_cast<double>(k - 1) / TW);
  }
  for (int s = 0; s < NSITE && expd.size() < kSampleArgs; ++s) {
    if (!(site[s].TNL > 0.0)) continue;
    for (int b = 0; b < kBands; ++b) {
      const double FL = b * static_cast<double>(0.1f) + static_cast<double>(0.1f);
      const double FH = (b + 1) * static_cast<double>(0.1f) + static_cast<double>(0.1f);
      const double WC = (FL + FH) * PI;
      for (int I = 1; I <= kNfft; ++I) {
        const double t = static_cast<double>(I) * DT;
        if (t > site[s].TNL) expd.push_back(-((WC * site[s].DAMP) * (t - site[s].TNL)));
      }
    }
  }
  if (expd.size() > kSampleArgs) expd.resize(kSampleArgs);

  const double ns = 1e-9;
  struct Times {
    double trig2, exp2, trig1, expd, pow, inv, fwd;
  };
  auto measure = [&]() {
    Times t{};
    t.trig2 = trig2.empty() ? 0.0 : time_calls(trig2, sincos_call) * ns;
    t.exp2 = exp2.empty() ? 0.0 : time_calls(exp2, exp_call) * ns;
    t.trig1 = trig1.empty() ? t.trig2 : time_calls(trig1, sincos_call) * ns;
    t.expd = expd.empty() ? t.exp2 : time_calls(expd, exp_call) * ns;
    t.pow = powq.empty() ? 0.0 : time_calls(powq, pow_call) * ns;
    t.inv = time_fft(+1, 40) * 1e-6;
    t.fwd = time_fft(-1, 40) * 1e-6;
    return t;
  };
  const Times one = measure();
  const double t_trig2 = one.trig2, t_exp2 = one.exp2, t_trig1 = one.trig1, t_expd = one.expd;
  const double t_pow = one.pow, t_inv = one.inv, t_fwd = one.fwd;

  const Line lines[] = {
      {"fault_transfer_function cosine and sine (sincos)", sum2, t_trig2},
      {"fault_transfer_function attenuation exp", sum2, t_exp2},
      {"superposition_correction cosine and sine (sincos)", sum1_trig, t_trig1},
      {"superposition_correction term weight exp", sum1_exp, t_exp2},
      {"nonlinear_site_response inverse FFT", nl_inverse, t_inv},
      {"nonlinear_site_response forward FFT", nl_forward, t_fwd},
      {"nonlinear_site_response decay exp", decays, t_expd},
      {"record spectrum forward FFT", static_cast<double>(NSITE), t_fwd},
      {"synthetic record inverse FFT", static_cast<double>(NSITE), t_inv},
      {"medium tables pow, pow, exp, pow", 4.0 * tables, t_pow},
      {"10 s delay sincos", tables, t_trig2},
  };
  double total = 0.0;
  std::printf("%-34s %14s %12s %10s\n", "evaluation", "count", "each", "seconds");
  for (const Line& l : lines) {
    const double t = l.count * l.each;
    total += t;
    std::printf("%-34s %14.0f %9.2f ns %10.4f\n", l.what, l.count, l.each / ns, t);
  }
  std::printf("floor %.4f\n", total);

  // Every thread times the same kinds at the same moments; each kind's time is the mean
  // over the threads.
  const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
  if (threads > 1) {
    std::vector<Times> all(static_cast<std::size_t>(threads));
    std::atomic_int ready{0};
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
      pool.emplace_back([&, i] {
        ready.fetch_add(1);
        while (ready.load() < threads) {
        }
        all[static_cast<std::size_t>(i)] = measure();
      });
    }
    for (std::thread& t : pool) t.join();
    Times m{};
    for (const Times& t : all) {
      m.trig2 += t.trig2 / threads, m.exp2 += t.exp2 / threads, m.trig1 += t.trig1 / threads;
      m.expd += t.expd / threads, m.pow += t.pow / threads, m.inv += t.inv / threads;
      m.fwd += t.fwd / threads;
    }
    const double at_t = sum2 * (m.trig2 + m.exp2) + sum1_trig * m.trig1 + sum1_exp * m.exp2 +
                        (nl_inverse + NSITE) * m.inv + (nl_forward + NSITE) * m.fwd +
                        decays * m.expd + 4.0 * tables * m.pow + tables * m.trig2;
    std::printf("on %d threads at once: sincos %.2f ns, exp %.2f ns, FFT %.1f us each\n", threads,
                m.trig2 / ns, m.exp2 / ns, m.inv * 1e6);
    std::printf("floor_threads %d %.4f\n", threads, at_t / threads);
  }
  return 0;
}
