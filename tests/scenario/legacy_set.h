// Legacy file sets (parameter file, fort.1–fort.4) for the scenario tests, and a
// scenario run in-process.
#pragma once

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/run_scenario.h"
#include "tests/support/scenario_files.h"
#include "tests/support/velmo_runner.h"

namespace velmo::test_support {

// An integer right-justified in `width` columns ("(I5)", "(I8)").
inline std::string int_field(int v, int width) {
  std::string t = std::to_string(v);
  // The size is tested first because the subtraction is unsigned and would wrap to a huge count of
  // blanks. A number wider than the field is returned whole, not cut; 7 in width 5 gets four
  // blanks.
  return std::string(t.size() < static_cast<std::size_t>(width) ? width - t.size() : 0, ' ') + t;
}

// One waveform record of `samples` values at `dt`, noise under an envelope.
inline std::string waveform_record(std::mt19937_64& rng, int site, int samples, double dt,
                                   const std::string& title) {
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<int> ihead(20);
  // The header integers are shifted by the site number, so the records of two sites can be told
  // apart: site 1 has 1 to 20, site 2 has 2 to 21.
  for (int v = 0; v < 20; ++v) ihead[v] = v + site;
  std::vector<double> rhead(20, 0.0);
  rhead[3] = dt;
  std::vector<double> wave(static_cast<std::size_t>(samples));
  double state = 0.0;
  for (int k = 0; k < samples; ++k) {
    // The envelope runs at 0.01 per sample whatever `dt` is, so one generator state gives the same
    // samples for any interval.
    const double time = k * 0.01;
    // Each value carries 0.6 of the one before, which makes the noise smoother than independent
    // draws.
    state = 0.6 * state + noise(rng);
    // With x = time / 2 the envelope is 40·x·exp(-x): zero at the first sample, and highest at
    // time 2, sample 200, where it is about 14.7.
    wave[k] = 40.0 * (time / 2.0) * std::exp(-time / 2.0) * state;
  }
  // This calls the overload that takes a finished header and the arrays, not this function again.
  return waveform_record(waveform_header(0, site, samples, 7, dt), title, ihead, rhead, wave);
}

// One spectrum record of 16385 values with one resonance.
inline std::string spectrum_record(std::mt19937_64& rng, int site) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double f0 = 0.5 + 6.0 * u(rng), peak = 1.2 + 2.0 * u(rng);
  std::vector<double> amp(16385);
  for (int k = 0; k < 16385; ++k) {
    // The step times 16384 is exactly 50, so the last value lies at 50. x is the distance from f0
    // in units of 0.35·f0: the curve reaches `peak` at f0 and has lost half its rise at x = ±1,
    // which for f0 = 2 is at 1.3 and 2.7.
    const double x = (k * 0.0030517578125 - f0) / (0.35 * f0);
    amp[k] = 1.0 + (peak - 1.0) / (1.0 + x * x);
  }
  return spectrum_record(spectrum_header(site, 0.003052, 16385),
                         "AMPLIFICATION " + std::to_string(site), amp);
}

// Holds the five files as text, so a test can read or change them before write() puts them under
// the names of a legacy run, in a subdirectory if `sub` is given.
struct LegacySet {
  std::string par, fort1, fort2, fort3, fort4;
  void write(const ScratchDir& dir, const std::string& sub = "") const {
    const std::string p = sub.empty() ? "" : sub + "/";
    dir.write(p + "scenario.par", par);
    dir.write(p + "fort.1", fort1);
    dir.write(p + "fort.2", fort2);
    dir.write(p + "fort.3", fort3);
    dir.write(p + "fort.4", fort4);
  }
};

// 1 to 3 sites (the correction on at about half of them), 1 to 3 areas of up to 3 × 3
// elements with NSUP up to 3; `dt` is the sampling interval of every observed record.
inline LegacySet random_legacy_set(unsigned seed, double dt = 0.01) {
  // All draws come from this one generator, so a seed gives its set again, and a draw added here
  // changes the values drawn after it.
  std::mt19937_64 rng(seed);
  auto u = [&rng](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  auto n = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  LegacySet s;
  auto reals = [](std::initializer_list<double> v) { return f8_fields(v) + "\n"; };
  s.par = reals({u(2.5, 2.9), u(3.2, 3.8), u(60.0, 200.0), u(0.0, 0.9)});
  const int areas = n(1, 3), sites = n(1, 3);
  for (int i = 0; i < areas; ++i) {
    // Length and width are drawn first because they bound the two positions drawn within them
    // below.
    const double flen = u(5.0, 20.0), fwid = u(4.0, 10.0);
    s.par += reals({u(134.9, 135.2), u(34.9, 35.2), u(4.0, 15.0), flen, fwid, u(0.0, flen),
                    u(0.0, fwid), u(0.0, 359.0), u(30.0, 90.0)});
    s.par += fixed("%8.1E", u(1.0e24, 5.0e25)) + reals({u(2.5, 3.2), u(0.3, 2.0), u(0.0, 3.0)});
    s.par += int_field(n(1, 3), 5) + int_field(n(1, 3), 5) + int_field(n(1, 3), 5) + "\n";
  }
  // The site count fills the first five columns of fort.3; the progress test reads it back from
  // there.
  s.fort3 = int_field(sites, 5) + "\n";
  for (int i = 1; i <= sites; ++i) {
    s.fort3 += reals({u(134.8, 135.3), u(34.8, 35.3), 0.0});
    // A line with four values turns the site's correction on, a line with one leaves it off.
    s.fort4 += n(0, 1) ? reals({u(0.8, 1.5), u(3.0, 20.0), u(0.6, 1.3), u(0.0, 0.08)})
                       : reals({u(0.8, 1.5)});
    s.fort1 += spectrum_record(rng, i);
    s.fort2 += waveform_record(rng, i, n(400, 1500), dt, "OBSERVED " + std::to_string(i));
  }
  return s;
}

// velmo run in-process.
struct ScenarioRun {
  int status = -1;
  std::string out, err;
};
// Arguments left out go into the options as empty or 0, just as a RunOptions field set to that
// value would. Both streams are captured, so a failed test can show `err`.
inline ScenarioRun run_scenario_file(const std::string& scenario, const std::string& out_dir = "",
                                     int threads = 0, const std::string& keep = "") {
  std::ostringstream out, err;
  ScenarioRun r;
  RunOptions options;
  options.scenario = scenario;
  options.out = out_dir;
  options.threads = threads;
  options.keep = keep;
  r.status = run_scenario(options, out, err, false);
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace velmo::test_support
