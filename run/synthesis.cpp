#include "run/synthesis.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop.h"
#include "records/fields.h"
#include "records/spectrum_record.h"
#include "records/waveform_record.h"
#include "run/band_sum.h"
#include "run/element_spectrum.h"
#include "run/fast_kernels.h"
#include "run/parameter_file.h"
#include "run/read_ahead.h"
#include "run/task_chunks.h"
#include "run/thread_pool.h"
#include "source/coord.h"
#include "source/fault_summation.h"
#include "source/source_spectrum.h"
#include "source/superposition.h"
#include "spectral/fft.h"
#include "spectral/nonlinearity.h"

namespace velmo {

namespace {

constexpr double R0 = 1.0;                               // reference distance, km
constexpr double FTC = 10.0;                             // centre of the high-cut taper, Hz
constexpr double FTW = static_cast<double>(0.2f);        // relative half-width of the taper
constexpr double RATIO_LO = static_cast<double>(0.99f);  // accepted step ratio of a record
constexpr double RATIO_HI = static_cast<double>(1.01f);
constexpr std::int32_t IHD1 = 0;

constexpr int NB = NonlinearPlan::kBands;  // nonlinear_site_response's bands

// Sizes of the schedule.
constexpr int kAreaBatch = 4;          // areas read ahead and worked on together
constexpr int kSum1Chunk = 64;         // superposition task: (NSUP − 1)·100 terms an element
constexpr int kPathBlock = 1024;       // elements of an area whose path terms are held at once
constexpr int kCorrCache = 32;         // superposition_correction results kept for the run
constexpr int kWeightBlock = 1 << 16;  // superposition_correction term weights held at once

bool ratio_outside(double step, double grid_step) {
  const double ratio = step / grid_step;
  return ratio < RATIO_LO || ratio > RATIO_HI;
}

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// What the run computes once and keeps: the delay factor exp(−iω·TLAG); source_spectrum's
// tables for the step 1/TW and the medium; fault_transfer_function's Q on the grid ω/2/π
// for the same medium; superposition_correction for each (TAU, NSUP) met, the first
// kCorrCache of them, and the working array of its term weights; the fast kernels when the
// run's arithmetic is the fast one (null: the exact routines).
struct RunTables {
  const FastKernels* fast = nullptr;
  std::vector<Cplx> DELAY = std::vector<Cplx>(kNhalf);
  SourceSpectrumTables source{TW};
  HalfSpectrum SUM2Q{};
  struct CorrEntry {
    double TAU;
    int NSUP;
    std::vector<Cplx> CORR;
  };
  std::vector<CorrEntry> corr_cache;
  std::vector<double> weights = std::vector<double>(kWeightBlock);
};

// One area of a batch: its source and element spectrum, fault transfer function and
// correction, and fault_transfer_function's path terms.
struct AreaSlot {
  Area area;
  HalfSpectrum ACCSP{};
  Spectrum ELSP{}, GSUM{};
  Spectrum CORR{};  // superposition_correction when the cache has no room for it
  const Cplx* corr = nullptr;
  std::vector<PathTerm> paths = std::vector<PathTerm>(kPathBlock);
  double XS = 0.0, YS = 0.0, ZS = 0.0;  // the site in the area's fault frame
  std::int64_t elements = 0;
  int block_size = 0, chunk = 8;  // path terms held, frequency elements per task
};

// The areas read and worked on together, at most kAreaBatch.
struct AreaBatch {
  std::vector<std::unique_ptr<AreaSlot>> slots;
  AreaSlot& operator[](int i) { return *slots[i]; }
};


// The areas whose bands share a phase, at most.
constexpr int kBandAreas = 2;

// The nonlinear correction's plan for the grid, each thread's working arrays, every
// band's decayed series of kBandAreas areas (area slot s, band b at (s·NB + b)·kNfft),
// the sums of the batch's areas (area j's at j) and the adding of the bands of each slot;
// reserved at its first use.
struct NonlinearState {
  std::unique_ptr<NonlinearPlan> plan;
  std::vector<std::unique_ptr<NonlinearBandWork>> threads;
  // Uninitialised: each band task writes its band's whole series (a slot that no phase
  // uses is never touched).
  std::unique_ptr<double[]> series;
  std::array<Series, kAreaBatch> sums{};
  std::array<BandSum<NB>, kBandAreas> adding;
};

class BatchRegion;
struct RegionDeleter {
  void operator()(BatchRegion* r) const;
};
using RegionPtr = std::unique_ptr<BatchRegion, RegionDeleter>;

// The medium and the first batch of areas of the site's pass.
struct FirstBatch {
  int n = 0;  // 0: none read
  Medium md;
  std::array<Area, kAreaBatch> areas{};
};

// The first phase of the next site's first batch, run beside this site's record, with the
// medium and areas of this site's pass: the next site takes it when its own pass gives
// the same values, and otherwise runs the phase itself.
struct NextSiteStart {
  int site = 0;  // the site it was run for; 0: none
  const SiteInput* input = nullptr;
  FirstBatch batch;
  RegionPtr region;
  std::exception_ptr error;  // what its tasks met, raised where the site's phase comes
};

}  // namespace

// Everything a site works on; reserved once for the run.
struct Synthesis::Work {
  Work(const SynthesisSettings& settings, const GivenValues& given)
      : band_task_hook(settings.band_task_hook),
        pool(settings.threads),
        reader(pool.size() > 1, given.sites) {}
  void (*band_task_hook)(int band);
  ThreadPool pool;
  ReadAhead reader;
  RunTables tables;
  AreaBatch batch;
  NonlinearState nl;
  FirstBatch first;     // of the site being worked on
  int taken_ahead = 0;  // sites whose first phase ran beside the record before (tests)
  NextSiteStart ahead;  // for the next site
  FftWork site_fft;     // the site's own transforms
  Spectrum SYNSP{};
  Series SYN{};
  // The record's value lines, a part per thread, formatted in memory.
  std::vector<std::unique_ptr<Stream>> record_parts;
};

using Work = Synthesis::Work;

Synthesis::Synthesis(RunFiles& files, const SiteTable& sites, GivenValues given,
                     SynthesisSettings settings)
    : files_(files), sites_(sites), given_(given) {
  if (settings.threads < 1) {
    throw std::invalid_argument("thread count " + std::to_string(settings.threads));
  }
  if (given.sites && static_cast<std::int64_t>(given.sites->size()) < sites.NSITE) {
    throw std::invalid_argument("given site values: " + std::to_string(given.sites->size()) +
                                " for " + std::to_string(sites.NSITE) + " sites");
  }
  work_ = std::make_unique<Work>(settings, given);
  Work& w = *work_;
  if (settings.arithmetic == Arithmetic::kFast) w.tables.fast = &fast_kernels();
  for (int p = 0; p < w.pool.size(); ++p) {
    w.record_parts.push_back(std::make_unique<Stream>(files.nout.unit(), files.nout.name()));
  }
  for (int k = 1; k <= kNhalf; ++k) {
    const double omega = static_cast<double>(k - 1) * DW;
    w.tables.DELAY[k - 1] = delay_factor(omega, TLAG);
  }
  w.tables.corr_cache.reserve(kCorrCache);  // entries never move
  for (int i = 0; i < kAreaBatch; ++i) w.batch.slots.push_back(std::make_unique<AreaSlot>());
}

const Series& Synthesis::record() const {
  return work_->SYN;
}

int Synthesis::sites_started_ahead() const {
  return work_->taken_ahead;
}

int Synthesis::threads() const {
  return work_->pool.size();
}

namespace {

// ------------------------------------------------------------ site and medium

// source_spectrum's attenuation and fault_transfer_function's Q for the medium, when the tables
// hold another one.
void medium_tables(Work& w, const Medium& md) {
  if (!w.tables.source.medium(R0, md.BETA, md.Q0, md.QN)) return;
  w.pool.run(task_count(kNhalf, kLightChunk), [&](int i, int) {
    const TaskRange r = task_range(i, kLightChunk, 0, kNhalf);
    w.tables.source.fill(r.first, r.last);
  });
  fault_quality_factors(DW, md.Q0, md.QN, w.tables.SUM2Q);
}


// ELSP = ACCSP·SITAMP·OBSSP/OBSSM of an area over the elements [first, last), ACCSP being
// source_spectrum from the run's tables at the level c.
void area_spectrum(const RunTables& tables, const SiteInput& in, AreaSlot& a, double c, int first,
                   int last) {
  tables.source.spectrum(c, a.area.FC, a.ACCSP, first, last);
  element_spectrum(a.ACCSP, in.SITAMP, in.OBSSP, in.OBSSM, a.ELSP, first, last);
}

// superposition_correction(TAU, NSUP, DW, ·): from the cache, or computed (and kept while there is
// room; otherwise into the area's own array).
const Cplx* correction(Work& w, AreaSlot& a) {
  const double TAU = a.area.TAU;
  const int NSUP = a.area.NSUP;
  for (const auto& e : w.tables.corr_cache) {
    if (e.NSUP == NSUP && same_bits(e.TAU, TAU)) return e.CORR.data();
  }
  Cplx* out = a.CORR.data();
  if (static_cast<int>(w.tables.corr_cache.size()) < kCorrCache) {
    w.tables.corr_cache.push_back({TAU, NSUP, std::vector<Cplx>(kNhalf)});
    out = w.tables.corr_cache.back().CORR.data();
  }
  const std::span<Cplx> CORR(out, kNhalf);
  start_superposition(NSUP, CORR, {0, kNhalf});
  const std::int64_t nterm = superposition_term_count(NSUP);
  for (std::int64_t j0 = 1; j0 <= nterm; j0 += kWeightBlock) {
    const auto n =
        static_cast<std::size_t>(nterm - j0 + 1 < kWeightBlock ? nterm - j0 + 1 : kWeightBlock);
    const std::span<double> weight(w.tables.weights.data(), n);
    superposition_weights(NSUP, j0, weight);
    w.pool.run(task_count(kNhalf - 1, kSum1Chunk), [&](int i, int) {
      const TaskRange r = task_range(i, kSum1Chunk, 1, kNhalf);
      if (w.tables.fast) {
        w.tables.fast->superposition_terms(TAU, NSUP, DW, j0, weight, CORR, {r.first, r.last});
      } else {
        add_superposition_terms(TAU, NSUP, DW, j0, weight, CORR, {r.first, r.last});
      }
    });
  }
  return out;
}

// ------------------------------------------------------- fault_transfer_function

// fault_transfer_function of an area for the site into its GSUM: the elements a block of path terms
// at a time, the frequencies of a block in chunks (the tasks), so that each frequency element adds
// the elements in the order i outer, j inner.
void fault_start(AreaSlot& a, double SLON, double SLAT, double SDEP) {
  for (int k = 1; k <= kNhalf; ++k) a.GSUM[k - 1] = {0.0, 0.0};
  const Area& A = a.area;
  to_fault_frame(A.HLON, A.HLAT, A.HDEP, A.STRIKE, A.DIP, SLON, SLAT, SDEP, a.XS, a.YS, a.ZS);
  a.elements = A.NL >= 1 && A.NW >= 1 ? static_cast<std::int64_t>(A.NL) * A.NW : 0;
  a.block_size = 0;
}

int fault_blocks(const AreaSlot& a) {
  return static_cast<int>((a.elements + kPathBlock - 1) / kPathBlock);
}

// The path terms of block bi; then fault_chunks() tasks fault_run(i) and fault_finish().
void fault_block(const Medium& md, AreaSlot& a, int bi) {
  const Area& A = a.area;
  const std::int64_t e0 = static_cast<std::int64_t>(bi) * kPathBlock;
  a.block_size = static_cast<int>(std::min<std::int64_t>(kPathBlock, a.elements - e0));
  fault_path_terms(md.BETA, A.FLEN, A.FWID, A.HX, A.HY, A.NL, A.NW, A.TSHIFT, R0, A.VR, a.XS, a.YS,
                   a.ZS, e0, std::span<PathTerm>(a.paths.data(), a.block_size));
  a.chunk = std::clamp((1024 / a.block_size) / 8 * 8, 8, 1024);  // about 1000 terms a task
}

int fault_chunks(const AreaSlot& a) {
  return a.block_size > 0 ? task_count(kNhalf - 1, a.chunk) : 0;
}

void fault_run(const RunTables& tables, const Medium& md, AreaSlot& a, int i) {
  const TaskRange r = task_range(i, a.chunk, 1, kNhalf);
  const std::span<const PathTerm> paths(a.paths.data(), a.block_size);
  if (tables.fast) {
    tables.fast->fault_terms(paths, md.BETA, DW, tables.SUM2Q, a.GSUM, {r.first, r.last});
  } else {
    add_fault_terms(paths, md.BETA, DW, tables.SUM2Q, a.GSUM, {r.first, r.last});
  }
}

void fault_finish(AreaSlot& a) {
  add_fault_terms_at_zero(std::span<const PathTerm>(a.paths.data(), a.block_size), a.GSUM);
}

// ------------------------------------------------------- nonlinear_site_response

// The nonlinear correction's plan for the grid; reserved at its first use, with the
// working arrays of every thread.
NonlinearPlan& nonlinear_plan(Work& w) {
  if (w.nl.plan) return *w.nl.plan;
  auto plan = std::make_unique<NonlinearPlan>(DT);
  if (w.tables.fast) plan->use_decay_recurrence();
  for (int t = 0; t < w.pool.size(); ++t) {
    w.nl.threads.push_back(std::make_unique<NonlinearBandWork>(plan->band_size()));
  }
  w.nl.series.reset(new double[static_cast<std::size_t>(kBandAreas) * NB * kNfft]);
  w.nl.plan = std::move(plan);
  return *w.nl.plan;
}

// ---------------------------------------------------------------- the batch

// The element spectra of the batch's areas, nonlinear_site_response(ELSP, TNL, FRATIO,
// DAMP, DT) of every one when `nl` is given (its resampling map set for the site), and
// the first block of fault_transfer_function of each, in phases whose tasks never wait
// for each other. The areas go to the phases in groups: area 0 alone, then the others
// kBandAreas at a time. A group's bands go to the threads in one phase, each band's
// decayed series into a buffer of its own, added into its area's sum band after band as
// they are ready (BandSum: every sample the bands in band order, the order of the loops
// as written, so the same bits); the next phase resamples and transforms the group's
// sums (one task an area) beside the next group's bands. The first phase also holds the
// element spectra of the other areas in frequency chunks, and its band tasks make area
// 0's element spectrum over their own band's elements (the only ones the correction
// reads; its tail writes them all) and, when the site's decays are not those held, the
// band's decays (which is why area 0's bands have the first phase to themselves). The
// frequency chunks of fault_transfer_function are shared out over the phases, where they
// fill the threads that find no band left. Without the correction, one phase: the
// element spectra in chunks and fault_transfer_function.
//
// The object keeps what the phases share, so that its first phase can run on its own,
// beside the previous site's record (NextSiteStart), and the others later.
class BatchRegion {
 public:
  // The slots' areas are set and fault_start() has been called for each.
  BatchRegion(Work& w, const Medium& md, const SiteInput& in, int n, NonlinearPlan* nl);
  int phases() const { return nl_ ? groups_ + 1 : 1; }
  // Before the tasks of phase g; `decays`: the first phase fills the site's decays.
  void begin(int g, bool decays);
  int tasks() const { return phase_.tails + phase_.bands + phase_.spectra + phase_.fills; }
  // Task i of the phase begun last. kHooked: w.band_task_hook is called at the start of
  // every band task (tests).
  template <bool kHooked>
  void task(int i, int slot);
  // After the last phase: the end of the first block of fault_transfer_function of each area.
  void finish();

 private:
  struct Phase {
    int tail_first = 0, tails = 0;  // the areas whose sums are resampled and transformed
    int band_first = 0, bands = 0;  // the first area whose bands run, and the band tasks
    int spectra = 0, fills = 0;     // element spectrum chunks, fault_transfer_function chunks
  };
  int group_first(int g) const { return g == 0 ? 0 : 1 + (g - 1) * kBandAreas; }
  int group_end(int g) const { return g == 0 ? 1 : std::min(n_, 1 + g * kBandAreas); }
  double* series(int s, int b) const;
  void filler();
  void spectrum_chunk(int first, int i);
  template <bool kHooked>
  void band_task(int i, int slot);

  Work& w_;
  const Medium md_;
  const SiteInput& in_;
  const int n_;
  NonlinearPlan* const nl_;
  std::array<int, kAreaBatch + 1> fill_first_{};
  std::array<double, kAreaBatch> c_{};
  int fill_ = 0, per_area_ = 0, groups_ = 0;
  std::atomic_int next_fill_{0};
  Phase phase_;
  bool decays_ = false;
};

BatchRegion::BatchRegion(Work& w, const Medium& md, const SiteInput& in, int n, NonlinearPlan* nl)
    : w_(w), md_(md), in_(in), n_(n), nl_(nl) {
  for (int i = 0; i < n; ++i) {
    AreaSlot& a = w.batch[i];
    c_[i] = SourceSpectrumTables::level(a.area.EM0, md.RHO, md.BETA, in.site.SFAC);
    if (fault_blocks(a) > 0) fault_block(md, a, 0);
    fill_first_[i + 1] = fill_first_[i] + fault_chunks(a);
  }
  fill_ = fill_first_[n];
  per_area_ = task_count(kNhalf, kLightChunk);
  groups_ = n <= 1 ? n : 1 + (n - 1 + kBandAreas - 1) / kBandAreas;
}

void BatchRegion::begin(int g, bool decays) {
  decays_ = decays;
  phase_ = {};
  if (!nl_) {
    phase_.spectra = n_ * per_area_;
    phase_.fills = fill_;
    return;
  }
  // Phase g: the tails of group g − 1, the bands of group g, a share of the
  // fault_transfer_function chunks; in the first, the other areas' element spectra.
  if (g > 0) {
    phase_.tail_first = group_first(g - 1);
    phase_.tails = group_end(g - 1) - phase_.tail_first;
  }
  if (g < groups_) {
    phase_.band_first = group_first(g);
    phase_.bands = (group_end(g) - phase_.band_first) * NB;
  }
  if (g == 0) phase_.spectra = (n_ - 1) * per_area_;
  phase_.fills = fill_ * (g + 1) / (groups_ + 1) - fill_ * g / (groups_ + 1);
  for (int s = 0; s * NB < phase_.bands; ++s) {
    w_.nl.adding[s].start(w_.nl.sums[phase_.band_first + s]);
  }
}

double* BatchRegion::series(int s, int b) const {
  return w_.nl.series.get() + (static_cast<std::size_t>(s) * NB + b) * kNfft;
}

// The next fault_transfer_function chunk, if any is left.
void BatchRegion::filler() {
  const int f = next_fill_.fetch_add(1, std::memory_order_relaxed);
  if (f >= fill_) return;
  int i = 0;
  while (f >= fill_first_[i + 1]) ++i;
  fault_run(w_.tables, md_, w_.batch[i], f - fill_first_[i]);
}

// Element spectrum chunk i of the areas from `first` on.
void BatchRegion::spectrum_chunk(int first, int i) {
  const int j = first + i / per_area_;
  const TaskRange r = task_range(i % per_area_, kLightChunk, 0, kNhalf);
  area_spectrum(w_.tables, in_, w_.batch[j], c_[j], r.first, r.last);
}

template <bool kHooked>
void BatchRegion::band_task(int i, int slot) {
  NonlinearBandWork& t = *w_.nl.threads[slot];
  const int s = i / NB, b = i % NB;
  if constexpr (kHooked) w_.band_task_hook(b);
  if (phase_.band_first == 0) {
    if (decays_) nl_->decay_band(b);
    const IndexRange e = nl_->band_elements(b);
    area_spectrum(w_.tables, in_, w_.batch[0], c_[0], e.begin, e.end);
  }
  nl_->band(b, w_.batch[phase_.band_first + s].ELSP, t);
  nl_->decay_series(b, t.fft.re, series(s, b), {0, kNfft});
  w_.nl.adding[s].band_ready(b, [this, s](Series& sum, int c, IndexRange r) {
    if (c == 0) std::fill(sum.begin() + r.begin, sum.begin() + r.end, 0.0);
    nl_->add_decayed(sum, series(s, c), r);
  });
}

template <bool kHooked>
void BatchRegion::task(int i, int slot) {
  if (i < phase_.tails) {
    const int j = phase_.tail_first + i;
    nl_->tail(w_.nl.sums[j], w_.batch[j].ELSP, w_.nl.threads[slot]->fft);
    return;
  }
  i -= phase_.tails;
  if (i < phase_.bands) return band_task<kHooked>(i, slot);
  i -= phase_.bands;
  if (i < phase_.spectra) return spectrum_chunk(nl_ ? 1 : 0, i);
  filler();
}

void BatchRegion::finish() {
  for (int i = 0; i < n_; ++i) {
    if (w_.batch[i].block_size > 0) fault_finish(w_.batch[i]);
  }
}

template <bool kHooked>
void run_phase(Work& w, BatchRegion& r, int g, bool decays) {
  r.begin(g, decays);
  w.pool.run(r.tasks(), [&](int i, int slot) { r.task<kHooked>(i, slot); });
}

// The first phase, with the site's decays when they are not those held; `run(decays)`
// runs it.
template <typename Run>
void first_phase(NonlinearPlan* nl, const SiteInput& in, Run run) {
  bool done = false;
  if (nl) {
    nl->onset(in.site.TNL, in.site.DAMP, [&] {
      run(true);
      done = true;
    });
  }
  if (!done) run(false);
}

template <bool kHooked>
void run_region(Work& w, BatchRegion& r, NonlinearPlan* nl, const SiteInput& in, bool first_done) {
  if (!first_done) first_phase(nl, in, [&](bool decays) { run_phase<kHooked>(w, r, 0, decays); });
  for (int g = 1; g < r.phases(); ++g) run_phase<kHooked>(w, r, g, false);
  r.finish();
}

void RegionDeleter::operator()(BatchRegion* r) const {
  delete r;
}

// fault_transfer_function's further blocks of path terms, for areas of more elements
// than a block holds.
void further_blocks(Work& w, const Medium& md, int n) {
  for (int i = 0; i < n; ++i) {
    AreaSlot& a = w.batch[i];
    for (int bi = 1; bi < fault_blocks(a); ++bi) {
      fault_block(md, a, bi);
      w.pool.run(fault_chunks(a), [&](int c, int) { fault_run(w.tables, md, a, c); });
      fault_finish(a);
    }
  }
}

// High-cut taper (unchanged below 8 Hz, linear ramp to 12 Hz, zero above) of the summed
// spectrum's elements [first, last), and their negative frequencies: each element on its
// own, so that the ranges may be done by different tasks.
void taper(Spectrum& SYNSP, int first, int last) {
  for (int k = std::max(first, 1); k < std::min(last, kNhalf); ++k) {
    const double omega = static_cast<double>(k) * DW;
    const double f = (omega / 2.0) / PI;
    if ((1.0 - FTW) * FTC < f && (FTW + 1.0) * FTC > f) {
      const double factor = 0.5 - ((((f - FTC) / 2.0) / FTC) / FTW);
      SYNSP[k].re = SYNSP[k].re * factor;
      SYNSP[k].im = SYNSP[k].im * factor;
    }
    if ((FTW + 1.0) * FTC <= f) SYNSP[k] = {0.0, 0.0};
  }
  for (int j = std::max(first, 1); j < std::min(last, kNhalf - 1); ++j) {
    SYNSP[kNfft - j] = conj(SYNSP[j]);
  }
}

// For each area of the batch in file order: ELSP = exp(−iω·TLAG)·(ELSP·CORR), then
// SYNSP = ELSP·GSUM + SYNSP; with `last` (no area follows), the taper of the sum.
void add_batch(Work& w, int n, bool last) {
  w.pool.run(task_count(kNhalf, kLightChunk), [&](int i, int) {
    const TaskRange r = task_range(i, kLightChunk, 0, kNhalf);
    for (int j = 0; j < n; ++j) {
      AreaSlot& a = w.batch[j];
      for (int k = r.first; k < r.last; ++k) {
        a.ELSP[k] = cmul(w.tables.DELAY[k], cmul(a.ELSP[k], a.corr[k]));
        const Cplx p = cmul(a.ELSP[k], a.GSUM[k]);
        w.SYNSP[k] = {p.re + w.SYNSP[k].re, p.im + w.SYNSP[k].im};
      }
    }
    if (last) taper(w.SYNSP, r.first, r.last);
  });
}

// ------------------------------------------------------------------ the inputs


// Waits for the reader on the way out of a site, whatever the way.
struct ReaderGuard {
  ReadAhead& reader;
  ~ReaderGuard() { reader.wait(); }
};

// The checks of the site's records: each record read, on the run's grid, of its size. The
// console line of the stop they call for, or null.
const char* input_problem(const SiteInput& in) {
  if (in.status1 != 0 || ratio_outside(in.DFSP, DF) || in.NFSP != kNhalf) {
    return "error in fort.1";
  }
  if (in.status2 != 0 || ratio_outside(in.DTOBS, DT) || in.NDATA > kNfft) {
    return "error in fort.2";
  }
  return nullptr;
}

// ------------------------------------------------------------------- the site

struct Place {
  double SLON, SLAT, SDEP;  // the site
};

bool same_bits(const Medium& a, const Medium& b) {
  return same_bits(a.RHO, b.RHO) && same_bits(a.BETA, b.BETA) && same_bits(a.Q0, b.Q0) &&
         same_bits(a.QN, b.QN);
}

bool same_bits(const Area& a, const Area& b) {
  static constexpr double Area::*kValues[] = {
      &Area::HLON, &Area::HLAT, &Area::HDEP, &Area::FLEN,   &Area::FWID, &Area::HX,
      &Area::HY,   &Area::STRIKE, &Area::DIP, &Area::M0,    &Area::VR,   &Area::TAU,
      &Area::TSHIFT, &Area::EM0, &Area::EAREA, &Area::FC};
  for (double Area::*v : kValues) {
    if (!same_bits(a.*v, b.*v)) return false;
  }
  return a.number == b.number && a.NL == b.NL && a.NW == b.NW && a.NSUP == b.NSUP;
}

// Whether the first phase run ahead is site ISITE's first batch: run for that site, with
// the same input, medium and areas.
bool takes_ahead(const NextSiteStart& ahead, int ISITE, const SiteInput& in, const Medium& md,
                 const std::array<Area, kAreaBatch>& areas, int n) {
  if (ahead.site != ISITE || ahead.input != &in || ahead.batch.n != n ||
      !same_bits(ahead.batch.md, md)) {
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!same_bits(ahead.batch.areas[i], areas[i])) return false;
  }
  return true;
}

// One batch of areas added into SYNSP; `ahead`: its first phase has run already.
void add_areas(Work& w, const Medium& md, const SiteInput& in, int n, bool last,
               NextSiteStart* ahead, const Place& place) {
  medium_tables(w, md);
  NonlinearPlan* nl = nullptr;
  if (in.site.TNL > 0.0) {
    nl = &nonlinear_plan(w);
    nl->resampling(in.site.TNL, in.site.FRATIO);
  }
  for (int i = 0; i < n; ++i) {
    AreaSlot& a = w.batch[i];
    a.corr = correction(w, a);
    if (!ahead) fault_start(a, place.SLON, place.SLAT, place.SDEP);
  }
  if (ahead && ahead->error) std::rethrow_exception(ahead->error);
  RegionPtr region = ahead ? std::move(ahead->region)
                           : RegionPtr(new BatchRegion(w, md, in, n, nl));
  if (w.band_task_hook) {
    run_region<true>(w, *region, nl, in, ahead != nullptr);
  } else {
    run_region<false>(w, *region, nl, in, ahead != nullptr);
  }
  further_blocks(w, md, n);
  add_batch(w, n, last);
}

// One pass over the parameter file (or the given values); every area adds into SYNSP,
// which is then tapered. The areas are read a batch at a time: reading ahead shows
// nothing until the site's record is written, and a stop while reading is the same stop,
// with the same console line. The first batch's first phase may have run already, beside
// the previous site's record (`ahead`, for this site when its site is ISITE).
void sum_areas(Work& w, ParameterPass pass, const SiteInput& in, int ISITE,
               const Place& place) {
  NextSiteStart ahead = std::move(w.ahead);
  w.ahead = {};
  const Medium& md = pass.medium();
  for (int k = 0; k < kNhalf; ++k) w.SYNSP[k] = {0.0, 0.0};
  w.first.n = 0;
  bool more = true;
  while (more) {
    std::array<Area, kAreaBatch> areas{};
    int n = 0;
    while (n < kAreaBatch && (more = pass.next(areas[n]))) ++n;
    if (n == 0) break;
    const bool first = w.first.n == 0;
    const bool resume = first && takes_ahead(ahead, ISITE, in, md, areas, n);
    w.taken_ahead += resume ? 1 : 0;
    if (first) w.first = {n, md, areas};
    if (!resume) {
      for (int i = 0; i < n; ++i) w.batch[i].area = areas[i];
    }
    add_areas(w, md, in, n, !more, resume ? &ahead : nullptr, place);  // a short batch is the last
    if (!more) return;
  }
  w.pool.run(task_count(kNhalf, kLightChunk), [&](int i, int) {
    const TaskRange r = task_range(i, kLightChunk, 0, kNhalf);
    taper(w.SYNSP, r.first, r.last);
  });
}

// Back to time: the inverse transform of the tapered spectrum.
void invert(Work& w) {
  fft(kNfft, w.SYNSP, +1, w.site_fft);
}

// The synthetic record as write_waveform_record writes it: the header lines, then the
// value lines, formatted in parts of whole lines on the threads and written in order, so
// that the file gets the same bytes (and a write that fails, the same stop). Each part
// first takes its samples of the inverse Fourier integral, SYN = Re(SYNSP)/TW.
void write_record(Work& w, const SiteInput& in, Stream& out, int parts) {
  const int lines = (kNfft + kValuesPerLine - 1) / kValuesPerLine;
  const int per_part = (lines + parts - 1) / parts * kValuesPerLine;  // values
  auto part = [&](int p) {
    const int first = p * per_part, last = std::min(kNfft, (p + 1) * per_part);
    Stream& text = *w.record_parts[p];
    text.attach_text({});
    for (int k = first; k < last; ++k) w.SYN[k] = w.SYNSP[k].re / TW;
    if (first < last) {
      format_value_lines(text, std::span<const double>(w.SYN).subspan(first, last - first));
    }
  };
  if (parts == 1) {
    part(0);
  } else {
    w.pool.run(parts, [&](int p, int) { part(p); });
  }
  write_waveform_header(out, IHD1, in.IHD2, kNfft, in.IHD4, DT, in.TITLE, in.IHEAD, in.RHEAD);
  for (int p = 0; p < parts; ++p) out.write_block(w.record_parts[p]->output());
  out.end_record();
}

// Thrown out of the run-ahead phase when a task of the next site failed (its error kept).
struct NextSiteFailed {};

// The site's record (inverse transform, lines and write: one task) beside the first phase
// of the next site's first batch, taken to have this site's medium and first areas; false
// when the next site cannot start now (no other thread, no next site, its inputs not read
// yet or calling for a stop, no areas). What the next site's tasks meet is kept for it; a
// failure of the record's task is this site's.
template <bool kHooked>
bool record_beside_next(Work& w, const SiteInput& in, Stream& out, const SiteTable& sites,
                        int ISITE) {
  if (w.pool.size() < 2 || ISITE >= sites.NSITE || w.first.n == 0) return false;
  const SiteInput* next = w.reader.ready(ISITE + 1);
  if (!next || !next->spectrum || input_problem(*next)) return false;
  NextSiteStart& ahead = w.ahead;
  NonlinearPlan* nl = nullptr;
  try {
    if (next->site.TNL > 0.0) {
      nl = &nonlinear_plan(w);
      nl->resampling(next->site.TNL, next->site.FRATIO);
    }
    for (int i = 0; i < w.first.n; ++i) {
      AreaSlot& a = w.batch[i];
      a.area = w.first.areas[i];
      fault_start(a, sites.SLON[ISITE], sites.SLAT[ISITE], sites.SDEP[ISITE]);
    }
    ahead.region.reset(new BatchRegion(w, w.first.md, *next, w.first.n, nl));
  } catch (...) {
    ahead = {};
    return false;  // the next site does it all itself, in its turn
  }
  std::mutex error_mutex;
  std::exception_ptr error;
  BatchRegion& region = *ahead.region;
  try {
    first_phase(nl, *next, [&](bool decays) {
      region.begin(0, decays);
      w.pool.run(1 + region.tasks(), [&](int i, int slot) {
        if (i == 0) {
          invert(w);
          return write_record(w, in, out, 1);
        }
        try {
          region.task<kHooked>(i - 1, slot);
        } catch (...) {
          std::lock_guard<std::mutex> lock(error_mutex);
          if (!error) error = std::current_exception();
        }
      });
      if (error) throw NextSiteFailed{};
    });
  } catch (const NextSiteFailed&) {
    ahead.error = error;
  } catch (...) {
    ahead = {};
    throw;
  }
  ahead.site = ISITE + 1;
  ahead.input = next;
  ahead.batch = w.first;
  return true;
}

// The site's record, beside the next site's start when it can.
void finish_site(Work& w, const SiteInput& in, Stream& out, const SiteTable& sites, int ISITE) {
  const bool beside = w.band_task_hook ? record_beside_next<true>(w, in, out, sites, ISITE)
                                       : record_beside_next<false>(w, in, out, sites, ISITE);
  if (beside) return;
  invert(w);
  write_record(w, in, out, static_cast<int>(w.record_parts.size()));
}

}  // namespace

void Synthesis::site(int ISITE) {
  Work& w = *work_;
  ReaderGuard guard{w.reader};
  SiteInput& in = w.reader.take(files_, ISITE);
  if (const char* problem = input_problem(in)) stop_run(problem);
  if (ISITE < sites_.NSITE) w.reader.start(files_, ISITE + 1);
  if (!in.spectrum) observed_spectra(in, w.site_fft, &w.pool);
  const int s = ISITE - 1;
  const Place place{sites_.SLON[s], sites_.SLAT[s], sites_.SDEP[s]};
  sum_areas(w, given_.parameters ? ParameterPass(*given_.parameters) : ParameterPass(files_.nin),
            in, ISITE, place);
  finish_site(w, in, files_.nout, sites_, ISITE);
}

Synthesis::~Synthesis() = default;

}  // namespace velmo
