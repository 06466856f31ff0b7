#include "run/synthesis.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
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
// kCorrCache of them, and the working array of its term weights.
struct RunTables {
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
  FftWork site_fft;  // the site's own transforms, on the calling thread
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
Synthesis::~Synthesis() = default;

const Series& Synthesis::record() const {
  return work_->SYN;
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
void area_spectrum(Work& w, const SiteInput& in, AreaSlot& a, double c, int first, int last) {
  w.tables.source.spectrum(c, a.area.FC, a.ACCSP, first, last);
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
      add_superposition_terms(TAU, NSUP, DW, j0, weight, CORR, {r.first, r.last});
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

void fault_run(const Work& w, const Medium& md, AreaSlot& a, int i) {
  const TaskRange r = task_range(i, a.chunk, 1, kNhalf);
  add_fault_terms(std::span<const PathTerm>(a.paths.data(), a.block_size), md.BETA, DW,
                  w.tables.SUM2Q, a.GSUM, {r.first, r.last});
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
  for (int t = 0; t < w.pool.size(); ++t) {
    w.nl.threads.push_back(std::make_unique<NonlinearBandWork>(plan->band_size()));
  }
  w.nl.series.reset(new double[static_cast<std::size_t>(kBandAreas) * NB * kNfft]);
  w.nl.plan = std::move(plan);
  return *w.nl.plan;
}

// ---------------------------------------------------------------- the batch

// The end of the first block of fault_transfer_function of each area of the batch.
void finish_batch_region(Work& w, int n) {
  for (int i = 0; i < n; ++i) {
    if (w.batch[i].block_size > 0) fault_finish(w.batch[i]);
  }
}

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
// kHooked: w.band_task_hook is called at the start of every band task (tests).
template <bool kHooked>
void batch_region(Work& w, const Medium& md, const SiteInput& in, int n, NonlinearPlan* nl) {
  std::array<int, kAreaBatch + 1> fill_first{};
  double c[kAreaBatch];
  for (int i = 0; i < n; ++i) {
    AreaSlot& a = w.batch[i];
    c[i] = SourceSpectrumTables::level(a.area.EM0, md.RHO, md.BETA, in.site.SFAC);
    if (fault_blocks(a) > 0) fault_block(md, a, 0);
    fill_first[i + 1] = fill_first[i] + fault_chunks(a);
  }
  const int fill = fill_first[n];
  std::atomic_int next_fill{0};
  // The next fault_transfer_function chunk, if any is left.
  auto filler = [&]() {
    const int f = next_fill.fetch_add(1, std::memory_order_relaxed);
    if (f >= fill) return;
    int i = 0;
    while (f >= fill_first[i + 1]) ++i;
    fault_run(w, md, w.batch[i], f - fill_first[i]);
  };
  // Element spectrum chunk i of the areas from `first` on.
  const int per_area = task_count(kNhalf, kLightChunk);
  auto spectrum_chunk = [&](int first, int i) {
    const int j = first + i / per_area;
    const TaskRange r = task_range(i % per_area, kLightChunk, 0, kNhalf);
    area_spectrum(w, in, w.batch[j], c[j], r.first, r.last);
  };
  if (!nl) {
    w.pool.run(n * per_area + fill, [&](int i, int) {
      if (i < n * per_area) return spectrum_chunk(0, i);
      filler();
    });
    return finish_batch_region(w, n);
  }
  auto series = [&w](int s, int b) {
    return w.nl.series.get() + (static_cast<std::size_t>(s) * NB + b) * kNfft;
  };
  // The adding of the bands of area slot s.
  auto add_band = [&](int s) {
    return [&, s](Series& sum, int b, IndexRange r) {
      if (b == 0) std::fill(sum.begin() + r.begin, sum.begin() + r.end, 0.0);
      nl->add_decayed(sum, series(s, b), r);
    };
  };
  // Group g: area 0 alone, then kBandAreas areas at a time.
  const int groups = n <= 1 ? n : 1 + (n - 1 + kBandAreas - 1) / kBandAreas;
  auto group_first = [](int g) { return g == 0 ? 0 : 1 + (g - 1) * kBandAreas; };
  auto group_end = [&](int g) { return g == 0 ? 1 : std::min(n, 1 + g * kBandAreas); };
  // Phase g: the tails of group g − 1, the bands of group g, a share of the
  // fault_transfer_function chunks; in the first, the other areas' element spectra.
  auto phase = [&](int g, bool decays) {
    const int tail_first = g > 0 ? group_first(g - 1) : 0;
    const int tails = g > 0 ? group_end(g - 1) - tail_first : 0;
    const int band_first = g < groups ? group_first(g) : 0;
    const int bands = g < groups ? (group_end(g) - band_first) * NB : 0;
    const int spectra = g == 0 ? (n - 1) * per_area : 0;
    const int fills = fill * (g + 1) / (groups + 1) - fill * g / (groups + 1);
    for (int s = 0; s * NB < bands; ++s) w.nl.adding[s].start(w.nl.sums[band_first + s]);
    w.pool.run(tails + bands + spectra + fills, [&](int i, int slot) {
      NonlinearBandWork& t = *w.nl.threads[slot];
      if (i < tails) {
        const int j = tail_first + i;
        nl->tail(w.nl.sums[j], w.batch[j].ELSP, t.fft);
      } else if (i < tails + bands) {
        const int s = (i - tails) / NB, b = (i - tails) % NB;
        if constexpr (kHooked) w.band_task_hook(b);
        if (g == 0) {
          if (decays) nl->decay_band(b);
          const IndexRange e = nl->band_elements(b);
          area_spectrum(w, in, w.batch[0], c[0], e.begin, e.end);
        }
        nl->band(b, w.batch[band_first + s].ELSP, t);
        nl->decay_series(b, t.fft.re, series(s, b), {0, kNfft});
        w.nl.adding[s].band_ready(b, add_band(s));
      } else if (i < tails + bands + spectra) {
        spectrum_chunk(1, i - tails - bands);
      } else {
        filler();
      }
    });
  };
  // The site's decays, when they are not those held, in the first phase.
  bool first_done = false;
  nl->onset(in.site.TNL, in.site.DAMP, [&] {
    phase(0, true);
    first_done = true;
  });
  if (!first_done) phase(0, false);
  for (int g = 1; g <= groups; ++g) phase(g, false);
  finish_batch_region(w, n);
}

// fault_transfer_function's further blocks of path terms, for areas of more elements
// than a block holds.
void further_blocks(Work& w, const Medium& md, int n) {
  for (int i = 0; i < n; ++i) {
    AreaSlot& a = w.batch[i];
    for (int bi = 1; bi < fault_blocks(a); ++bi) {
      fault_block(md, a, bi);
      w.pool.run(fault_chunks(a), [&](int c, int) { fault_run(w, md, a, c); });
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

// The checks of the site's records: each record read, on the run's grid, of its size.
void check_inputs(const SiteInput& in) {
  if (in.status1 != 0 || ratio_outside(in.DFSP, DF) || in.NFSP != kNhalf) {
    stop_run("error in fort.1");
  }
  if (in.status2 != 0 || ratio_outside(in.DTOBS, DT) || in.NDATA > kNfft) {
    stop_run("error in fort.2");
  }
}

// ------------------------------------------------------------------- the site

// One pass over the parameter file (or the given values); every area adds into SYNSP,
// which is then tapered. The areas are read a batch at a time: reading ahead shows
// nothing until the site's record is written, and a stop while reading is the same stop,
// with the same console line.
void sum_areas(Work& w, ParameterPass pass, const SiteInput& in, double SLON, double SLAT,
               double SDEP) {
  const Medium& md = pass.medium();
  for (int k = 0; k < kNhalf; ++k) w.SYNSP[k] = {0.0, 0.0};
  bool more = true;
  while (more) {
    int n = 0;
    while (n < kAreaBatch && (more = pass.next(w.batch[n].area))) ++n;
    if (n == 0) break;
    medium_tables(w, md);
    NonlinearPlan* nl = nullptr;
    if (in.site.TNL > 0.0) {
      nl = &nonlinear_plan(w);
      nl->resampling(in.site.TNL, in.site.FRATIO);
    }
    for (int i = 0; i < n; ++i) {
      AreaSlot& a = w.batch[i];
      a.corr = correction(w, a);
      fault_start(a, SLON, SLAT, SDEP);
    }
    if (w.band_task_hook) {
      batch_region<true>(w, md, in, n, nl);
    } else {
      batch_region<false>(w, md, in, n, nl);
    }
    further_blocks(w, md, n);
    add_batch(w, n, !more);  // a batch short of kAreaBatch is the last one
    if (!more) return;
  }
  w.pool.run(task_count(kNhalf, kLightChunk), [&](int i, int) {
    const TaskRange r = task_range(i, kLightChunk, 0, kNhalf);
    taper(w.SYNSP, r.first, r.last);
  });
}

// Back to time: the inverse transform of the tapered spectrum, on the calling thread.
void invert(Work& w) {
  fft(kNfft, w.SYNSP, +1, w.site_fft);
}

// The synthetic record as write_waveform_record writes it: the header lines, then the
// value lines, formatted in parts of whole lines on the threads and written in order, so
// that the file gets the same bytes (and a write that fails, the same stop). Each part
// first takes its samples of the inverse Fourier integral, SYN = Re(SYNSP)/TW.
void write_record(Work& w, const SiteInput& in, Stream& out) {
  const int parts = static_cast<int>(w.record_parts.size());
  const int lines = (kNfft + kValuesPerLine - 1) / kValuesPerLine;
  const int per_part = (lines + parts - 1) / parts * kValuesPerLine;  // values
  w.pool.run(parts, [&](int p, int) {
    const int first = p * per_part, last = std::min(kNfft, (p + 1) * per_part);
    Stream& text = *w.record_parts[p];
    text.attach_text({});
    for (int k = first; k < last; ++k) w.SYN[k] = w.SYNSP[k].re / TW;
    if (first < last) {
      format_value_lines(text, std::span<const double>(w.SYN).subspan(first, last - first));
    }
  });
  write_waveform_header(out, IHD1, in.IHD2, kNfft, in.IHD4, DT, in.TITLE, in.IHEAD, in.RHEAD);
  for (int p = 0; p < parts; ++p) out.write_block(w.record_parts[p]->output());
  out.end_record();
}

}  // namespace

void Synthesis::site(int ISITE) {
  Work& w = *work_;
  ReaderGuard guard{w.reader};
  SiteInput& in = w.reader.take(files_, ISITE);
  check_inputs(in);
  if (ISITE < sites_.NSITE) w.reader.start(files_, ISITE + 1);
  if (!in.spectrum) observed_spectra(in, w.site_fft, &w.pool);
  const int s = ISITE - 1;
  sum_areas(w, given_.parameters ? ParameterPass(*given_.parameters) : ParameterPass(files_.nin),
            in, sites_.SLON[s], sites_.SLAT[s], sites_.SDEP[s]);
  invert(w);
  write_record(w, in, files_.nout);
}

}  // namespace velmo
