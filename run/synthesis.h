// The per-site synthesis: reads the site's inputs, sums every area of the
// parameter file and writes the site's synthetic record to the output stream.
//
// Schedule. Sites run one after the other, each with its reads, checks, stops and
// record at the point where the site loop has them; the work inside a site is spread
// over the threads of a ThreadPool (run/thread_pool.h) in phases whose tasks never wait
// for each other: superposition_correction's frequency chunks; the element spectra,
// fault_transfer_function and the nonlinear correction's bands, the first area's bands
// a phase, then two areas' bands a phase (the first also the element spectra in
// frequency chunks and the site's decays; each band's decayed series in a buffer of its
// own, added into the area's sum in band order as the bands are ready, by the band tasks
// themselves; the sums' tails beside the next areas' bands); the sum of the areas with
// the taper; lines for the record's text. With more than one thread, the record of a
// site (its inverse transform, lines and write, one task) runs beside the first phase of
// the next site's first batch, which takes this site's medium and first areas as its own;
// the next site keeps that phase when its own pass gives the same values (otherwise it
// runs the phase again), and what the phase's tasks met is raised there. So the record
// is written, and its write's failure raised, before site() returns, as without it.
// Every element keeps the operations and the order of additions of the loops as
// written, so the record is the same, bit for bit, whatever the thread count. The
// routines called are the tested ones, through their range entry points
// (SourceSpectrumTables, amplitude_terms/smooth_terms/element_spectrum, NonlinearPlan,
// the fault and superposition sums, records/waveform_layout.h). The areas are read a few
// at a time and worked on together; with more than one thread the next site's files are
// read during this one. What does not depend on the site is computed once and kept: the
// delay factor and the frequencies, the medium's tables (source_spectrum's exponential
// and powers, fault_transfer_function's Q), superposition_correction for each (TAU,
// NSUP) in a cache of bounded size, and the nonlinear decays and resampling map for the
// site's (TNL, DAMP) and (TNL, FRATIO). The arrays are reserved once for the run; their
// size does not depend on the number of sites or areas.
//
// Given values. The medium and the areas (ParameterValues) and each site's SFAC, TNL,
// FRATIO and DAMP may be given as numbers in place of the parameter file's text and
// fort.4's lines, for values that no fixed-column field holds exactly. They take the
// place of those reads and nothing else: the checks, the derivations, the other reads
// and every stop come where they come for the text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/grid.h"
#include "records/site_table.h"
#include "records/stream.h"
#include "run/arithmetic.h"
#include "run/parameter_file.h"

namespace velmo {

// The six streams of a run, by unit number.
struct RunFiles {
  RunFiles(std::string infile, std::string outfile)
      : nin(101, std::move(infile)), nout(102, std::move(outfile)) {}
  Stream nin;   // parameter file
  Stream nout;  // output file
  Stream fort1{1, "fort.1"};
  Stream fort2{2, "fort.2"};
  Stream fort3{3, "fort.3"};
  Stream fort4{4, "fort.4"};
};

struct SiteTable {
  std::int32_t NSITE = 0;
  SiteArray SLON{}, SLAT{}, SDEP{};
};

// Values in place of the text of unit 101 and unit 4; null: read from the file. The
// values are the caller's and must outlive the synthesis.
struct GivenValues {
  const ParameterValues* parameters = nullptr;         // in place of the parameter file
  const std::vector<SiteParameters>* sites = nullptr;  // site ISITE's at ISITE − 1
};

// How the synthesis runs; nothing here but the arithmetic changes a result.
struct SynthesisSettings {
  int threads = 1;  // the threads of the run (≥ 1), the calling thread one of them
  // Tests only: called at the start of every band task of the nonlinear correction (a
  // hook that throws stands for a task that fails). Without it, the band tasks are those
  // compiled with no hook at all.
  void (*band_task_hook)(int band) = nullptr;
  // kFast: the fault and superposition terms by the fast kernels (run/fast_kernels.h),
  // within 1e-9 of each record's peak of the exact record but not the same bits.
  Arithmetic arithmetic = Arithmetic::kExact;
};

class Synthesis {
 public:
  // `given.sites`, when given, holds a line for every site of the table
  // (std::invalid_argument otherwise, and for a thread count below 1). Nothing is written
  // to any stream here: the thread count, with its warnings, is the caller's.
  Synthesis(RunFiles& files, const SiteTable& sites, GivenValues given = {},
            SynthesisSettings settings = {});
  ~Synthesis();
  // Runs the synthesis of site ISITE (1-based) and writes its record.
  void site(int ISITE);
  // The record of the last site written (tests).
  const Series& record() const;
  int threads() const;
  // The sites so far whose first phase ran beside the record of the site before (tests).
  int sites_started_ahead() const;

  struct Work;  // the arrays and tables of the run (synthesis.cpp)

 private:
  RunFiles& files_;
  const SiteTable& sites_;
  GivenValues given_;
  std::unique_ptr<Work> work_;
};

}  // namespace velmo
