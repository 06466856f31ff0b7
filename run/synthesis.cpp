#include "run/synthesis.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop.h"
#include "records/fields.h"
#include "records/spectrum_record.h"
#include "records/waveform_record.h"
#include "run/element_spectrum.h"
#include "run/parameter_file.h"
#include "run/thread_pool.h"
#include "source/coord.h"
#include "source/fault_summation.h"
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

// source_spectrum's constants.
constexpr double RTP = static_cast<double>(0.63f);      // average S-wave radiation coefficient
constexpr double FSURF = 2.0;                           // free-surface amplification
constexpr double FMAX = 6.0;                            // high-frequency cut-off, Hz
constexpr double PCUT = 1.0;                            // exponent of the cut-off
constexpr double SCL20 = static_cast<double>(1.0E20f);  // unit conversion to cm·s

constexpr int NB = NonlinearPlan::kBands;  // nonlinear_site_response's bands

// Sizes of the schedule.
constexpr int kAreaBatch = 4;      // areas read ahead and worked on together
constexpr int kLightChunk = 1024;  // task of a few operations per frequency element
constexpr int kSum1Chunk =
    64;  // task of superposition_correction, (NSUP − 1)·100 terms per element
constexpr int kPathBlock = 1024;       // elements of an area whose path terms are held at once
constexpr int kCorrCache = 32;         // superposition_correction results kept for the run
constexpr int kWeightBlock = 1 << 16;  // superposition_correction term weights held at once
constexpr int kSumParts = 16;          // parts of a nonlinear sum, handed from band to band
constexpr int kPart = kNfft / kSumParts;

bool ratio_outside(double step, double grid_step) {
  const double ratio = step / grid_step;
  return ratio < RATIO_LO || ratio > RATIO_HI;
}

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

int tasks(int n, int chunk) {
  return (n + chunk - 1) / chunk;
}

// The elements first..last (1-based) of task i, chunks of `chunk` from lo to hi.
struct Range {
  int first, last;
};
Range chunk_of(int i, int chunk, int lo, int hi) {
  const int first = lo + i * chunk;
  return {first, std::min(hi, first + chunk - 1)};
}

}  // namespace

// Everything a site works on; reserved once for the run. Values the readers leave
// untouched on a failure carry over from the previous site.
struct Synthesis::Work {
  explicit Work(int threads) : pool(threads) {}
  ThreadPool pool;

  // A site's inputs and what follows from its record alone. With more than one thread
  // the next site's are read while this one is worked on (the reads change nothing else
  // and any error they meet is raised when that site comes); on one thread, in turn.
  struct SiteInput {
    SiteParameters site;
    Title TITLE{};
    double DFSP = 0.0;
    std::int32_t NFSP = 0;
    HalfSpectrum SITAMP{};
    double DTOBS = 0.0;
    std::int32_t IHD2 = 0, NDATA = 0, IHD4 = 0;
    IntHeader IHEAD{};
    RealHeader RHEAD{};
    Series OBS{};
    std::int32_t status1 = 0, status2 = 0;
    // The record spectrum and the smoothed amplitude, made ahead with the reads.
    bool spectrum = false;
    Spectrum OBSSP{};
    HalfSpectrum OBSAMP{}, OBSTERM{}, OBSSM{};
    std::exception_ptr error;  // what the reads ahead met
  };
  std::unique_ptr<SiteInput> in = std::make_unique<SiteInput>();
  std::unique_ptr<SiteInput> ahead = std::make_unique<SiteInput>();
  int ahead_site = 0;                  // the site `ahead` holds, 0 for none
  std::unique_ptr<Background> reader;  // with more than one thread
  FftWork reader_fft;                  // the reader's transforms
  FftWork site_fft;                    // the site's own transforms, on the calling thread
  RunFiles* files = nullptr;

  Spectrum SYNSP{};
  Series SYN{};
  // The record's value lines, a part per thread, formatted in memory.
  std::vector<std::unique_ptr<Stream>> record_parts;

  // Run-wide: the delay factor exp(−iω·TLAG); source_spectrum's frequency, ω and
  // cut-off divisor (f/FMAX)^PCUT + 1.0 on its own frequency step 1/TW.
  std::vector<Cplx> DELAY = std::vector<Cplx>(kNhalf);
  HalfSpectrum SS_F{}, SS_W{}, SS_CUT{};

  // The medium's tables: source_spectrum's attenuation exp(−(((ω·R0)/2)/Q)/BETA) with
  // Q = f^QN·Q0 on its grid, and fault_transfer_function's Q on the grid ω/2/π.
  bool medium_valid = false;
  double M_BETA = 0.0, M_Q0 = 0.0, M_QN = 0.0;
  HalfSpectrum SS_ATT{}, SUM2Q{};

  // superposition_correction for each (TAU, NSUP) met, the first kCorrCache of them.
  struct CorrEntry {
    double TAU;
    int NSUP;
    std::vector<Cplx> CORR;
  };
  std::vector<CorrEntry> corr_cache;
  std::vector<double> weights = std::vector<double>(kWeightBlock);

  // One area of a batch: its element spectrum, fault transfer function and correction,
  // fault_transfer_function's path terms, and the sum of its nonlinear bands.
  struct AreaSlot {
    Area area;
    Spectrum ELSP{}, GSUM{};
    Spectrum CORR{};  // superposition_correction when the cache has no room for it
    const Cplx* corr = nullptr;
    std::vector<PathTerm> paths = std::vector<PathTerm>(kPathBlock);
    double XS = 0.0, YS = 0.0, ZS = 0.0;  // the site in the area's fault frame
    std::int64_t elements = 0;
    int block_size = 0, chunk = 8;  // path terms held, frequency elements per task
    Series R{};
    // Bands added so far into each part of R.
    alignas(64) std::array<std::atomic_int, kSumParts> added{};
  };
  std::vector<std::unique_ptr<AreaSlot>> slots;

  // The nonlinear correction's plan for the grid and each thread's working arrays;
  // reserved at its first use.
  std::unique_ptr<NonlinearPlan> nl;
  std::vector<std::unique_ptr<NonlinearBandWork>> nl_threads;
};

using Work = Synthesis::Work;
using AreaSlot = Synthesis::Work::AreaSlot;

Synthesis::Synthesis(RunFiles& files, const SiteTable& sites)
    : files_(files), sites_(sites), work_(std::make_unique<Work>(run_thread_count(std::cerr))) {
  Work& w = *work_;
  if (w.pool.size() > 1) w.reader = std::make_unique<Background>();
  for (int p = 0; p < w.pool.size(); ++p) {
    w.record_parts.push_back(std::make_unique<Stream>(files.nout.unit(), files.nout.name()));
  }
  for (int k = 1; k <= kNhalf; ++k) {
    const double omega = static_cast<double>(k - 1) * DW;
    w.DELAY[k - 1] = delay_factor(omega, TLAG);
  }
  const double df = 1.0 / TW;  // source_spectrum's own step, formed from TW
  for (int k = 2; k <= kNhalf; ++k) {
    w.SS_F[k - 1] = static_cast<double>(k - 1) * df;
    w.SS_W[k - 1] = (PI * 2.0) * w.SS_F[k - 1];
    w.SS_CUT[k - 1] = std::pow(w.SS_F[k - 1] / FMAX, PCUT) + 1.0;
  }
  w.corr_cache.reserve(kCorrCache);  // entries never move
  for (int i = 0; i < kAreaBatch; ++i) w.slots.push_back(std::make_unique<AreaSlot>());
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
  if (w.medium_valid && same_bits(w.M_BETA, md.BETA) && same_bits(w.M_Q0, md.Q0) &&
      same_bits(w.M_QN, md.QN)) {
    return;
  }
  const double BETA = md.BETA, Q0 = md.Q0, QN = md.QN;
  w.pool.run(tasks(kNhalf - 1, kLightChunk), [&](int i, int) {
    const Range r = chunk_of(i, kLightChunk, 2, kNhalf);
    for (int k = r.first; k <= r.last; ++k) {
      const double Q = std::pow(w.SS_F[k - 1], QN) * Q0;
      w.SS_ATT[k - 1] = std::exp(-(((w.SS_W[k - 1] * R0) / 2.0) / Q) / BETA);
    }
  });
  fault_quality_factors(DW, Q0, QN, w.SUM2Q);
  w.medium_valid = true;
  w.M_BETA = BETA;
  w.M_Q0 = Q0;
  w.M_QN = QN;
}

// The record spectrum of OBS, then OBSAMP and OBSSM smoothed from it (the table of
// kernel factors, each term (((OBSAMP(m)·3.0)/4.0)·UPZ)·factor + s added in increasing
// m), on the pool's threads or, with none, on the calling thread.
void amplitude_part(Work::SiteInput& in, const Range& r) {
  for (int k = r.first; k <= r.last; ++k) {
    const Cplx o = in.OBSSP[k - 1];
    in.OBSAMP[k - 1] = std::sqrt(o.re * o.re + o.im * o.im);
    in.OBSTERM[k - 1] = ((in.OBSAMP[k - 1] * 3.0) / 4.0) * UPZ;
  }
}

void smooth_part(Work::SiteInput& in, const Range& r) {
  const ParzenKernel& K = parzen_kernel();
  for (int k = r.first - 1; k <= r.last - 1; ++k) {
    double s = 0.0;
    const int lo = k - K.NSM < 0 ? 0 : k - K.NSM;
    const int hi = k + K.NSM > kNhalf - 1 ? kNhalf - 1 : k + K.NSM;
    for (int m = lo; m <= hi; ++m) s = in.OBSTERM[m] * K.weight[K.NSM + (k - m)] + s;
    in.OBSSM[k] = DF * s;
  }
}

void observed_spectra(Work::SiteInput& in, FftWork& work, ThreadPool* pool) {
  for (int k = 0; k < kNfft; ++k) in.OBSSP[k] = {in.OBS[k], 0.0};
  fft(kNfft, in.OBSSP, -1, work);
  for (int k = 0; k < kNhalf; ++k) {
    in.OBSSP[k].re = in.OBSSP[k].re / 32768.0;
    in.OBSSP[k].im = in.OBSSP[k].im / 32768.0;
  }
  if (pool) {
    pool->run(tasks(kNhalf, kLightChunk),
              [&](int i, int) { amplitude_part(in, chunk_of(i, kLightChunk, 1, kNhalf)); });
    pool->run(tasks(kNhalf, kLightChunk),
              [&](int i, int) { smooth_part(in, chunk_of(i, kLightChunk, 1, kNhalf)); });
  } else {
    amplitude_part(in, {1, kNhalf});
    smooth_part(in, {1, kNhalf});
  }
  in.spectrum = true;
}

// ELSP(1..kNhalf) = ACCSP·SITAMP·OBSSP/OBSSM for the areas of the batch, ACCSP being
// source_spectrum from the medium's tables (its steps and their order).
void element_spectra(Work& w, const Medium& md, int n) {
  double c[kAreaBatch];
  for (int i = 0; i < n; ++i) {
    double v = RTP * FSURF;
    v = v * w.in->site.SFAC;
    v = v / 4.0;
    v = v / PI;
    v = v / md.RHO;
    v = v / ((md.BETA * md.BETA) * md.BETA);
    c[i] = v * w.slots[i]->area.EM0;
  }
  const int per_area = tasks(kNhalf, kLightChunk);
  const Work::SiteInput& in = *w.in;
  w.pool.run(n * per_area, [&](int task, int) {
    AreaSlot& a = *w.slots[task / per_area];
    const double FC = a.area.FC;
    const Range r = chunk_of(task % per_area, kLightChunk, 1, kNhalf);
    for (int k = r.first; k <= r.last; ++k) {
      double A = 0.0;  // ACCSP(1) = 0.0
      if (k >= 2) {
        const double f = w.SS_F[k - 1];
        const double om = w.SS_W[k - 1];
        double S = c[task / per_area] / ((f / FC) * (f / FC) + 1.0);
        S = S / w.SS_CUT[k - 1];
        const double D = w.SS_ATT[k - 1] * S / R0 / SCL20;
        const double V = om * D;
        A = om * V;
      }
      if (in.OBSSM[k - 1] == 0.0) {  // no phase where the smoothed amplitude vanishes
        a.ELSP[k - 1] = {0.0, 0.0};
        continue;
      }
      const double amp = A * in.SITAMP[k - 1];
      a.ELSP[k - 1].re = (amp * in.OBSSP[k - 1].re) / in.OBSSM[k - 1];
      a.ELSP[k - 1].im = (amp * in.OBSSP[k - 1].im) / in.OBSSM[k - 1];
    }
  });
}

// superposition_correction(TAU, NSUP, DW, ·): from the cache, or computed (and kept while there is
// room; otherwise into the area's own array).
const Cplx* correction(Work& w, AreaSlot& a) {
  const double TAU = a.area.TAU;
  const int NSUP = a.area.NSUP;
  for (const auto& e : w.corr_cache) {
    if (e.NSUP == NSUP && same_bits(e.TAU, TAU)) return e.CORR.data();
  }
  Cplx* out = a.CORR.data();
  if (static_cast<int>(w.corr_cache.size()) < kCorrCache) {
    w.corr_cache.push_back({TAU, NSUP, std::vector<Cplx>(kNhalf)});
    out = w.corr_cache.back().CORR.data();
  }
  const std::span<Cplx> CORR(out, kNhalf);
  start_superposition(NSUP, CORR, {0, kNhalf});
  const std::int64_t nterm = superposition_term_count(NSUP);
  for (std::int64_t j0 = 1; j0 <= nterm; j0 += kWeightBlock) {
    const auto n =
        static_cast<std::size_t>(nterm - j0 + 1 < kWeightBlock ? nterm - j0 + 1 : kWeightBlock);
    const std::span<double> weight(w.weights.data(), n);
    superposition_weights(NSUP, j0, weight);
    w.pool.run(tasks(kNhalf - 1, kSum1Chunk), [&](int i, int) {
      const Range r = chunk_of(i, kSum1Chunk, 2, kNhalf);
      add_superposition_terms(TAU, NSUP, DW, j0, weight, CORR, {r.first - 1, r.last});
    });
  }
  return out;
}

// --------------------------------------------------------------------- fault_transfer_function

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
  return a.block_size > 0 ? tasks(kNhalf - 1, a.chunk) : 0;
}

void fault_run(const Work& w, const Medium& md, AreaSlot& a, int i) {
  const Range r = chunk_of(i, a.chunk, 2, kNhalf);
  add_fault_terms(std::span<const PathTerm>(a.paths.data(), a.block_size), md.BETA, DW, w.SUM2Q,
                  a.GSUM, {r.first - 1, r.last});
}

void fault_finish(AreaSlot& a) {
  add_fault_terms_at_zero(std::span<const PathTerm>(a.paths.data(), a.block_size), a.GSUM);
}

// ------------------------------------------------------------- nonlinear_site_response

// The nonlinear correction's plan for the grid; reserved at its first use, with the
// working arrays of every thread.
NonlinearPlan& nonlinear_state(Work& w) {
  if (w.nl) return *w.nl;
  auto nl = std::make_unique<NonlinearPlan>(DT);
  for (int t = 0; t < w.pool.size(); ++t) {
    w.nl_threads.push_back(std::make_unique<NonlinearBandWork>(nl->band_size()));
  }
  w.nl = std::move(nl);
  return *w.nl;
}

// The site's onset, decays and resampling map, when they are not the ones held; the
// decays of the bands on the threads.
void nonlinear_site(Work& w, NonlinearPlan& nl) {
  const double TNL = w.in->site.TNL, FRATIO = w.in->site.FRATIO, DAMP = w.in->site.DAMP;
  nl.onset(TNL, DAMP, [&] { w.pool.run(NB, [&](int b, int) { nl.decay_band(b); }); });
  nl.resampling(TNL, FRATIO);
}

// ---------------------------------------------------------------- the batch

// nonlinear_site_response(ELSP, TNL, FRATIO, DAMP, DT) of every area of the batch when it is on,
// and the first block of fault_transfer_function of each. The band transforms go to the threads
// band by band, the areas of a band one after the other; a thread with a band's series adds it into
// its area's R part by part, each part once the area's previous band is in it, so that every sample
// adds the bands in band order while the threads work on different parts and areas. The thread that
// adds an area's last band finishes its correction. The frequency chunks of fault_transfer_function
// keep the threads busy that find no band left.
void batch_region(Work& w, const Medium& md, int n) {
  const bool nonlinear = w.in->site.TNL > 0.0;
  NonlinearPlan* nl = nullptr;
  if (nonlinear) {
    nl = &nonlinear_state(w);
    nonlinear_site(w, *nl);
  }
  std::array<int, kAreaBatch + 1> fill_first{};
  for (int i = 0; i < n; ++i) {
    AreaSlot& a = *w.slots[i];
    if (fault_blocks(a) > 0) fault_block(md, a, 0);
    fill_first[i + 1] = fill_first[i] + fault_chunks(a);
    if (nonlinear) {
      a.R.fill(0.0);
      for (std::atomic_int& p : a.added) p.store(0, std::memory_order_relaxed);
    }
  }
  const int bands = nonlinear ? NB * n : 0;
  const int fill = fill_first[n];
  std::atomic_int next_band{0}, next_fill{0};
  // One fault_transfer_function chunk, if any is left.
  auto filler = [&]() {
    const int f = next_fill.fetch_add(1, std::memory_order_relaxed);
    if (f >= fill) return false;
    int i = 0;
    while (f >= fill_first[i + 1]) ++i;
    fault_run(w, md, *w.slots[i], f - fill_first[i]);
    return true;
  };
  w.pool.run(w.pool.size(), [&](int, int slot) {
    for (int q; (q = next_band.fetch_add(1, std::memory_order_relaxed)) < bands;) {
      const int b = q / n;
      AreaSlot& a = *w.slots[q % n];
      NonlinearBandWork& t = *w.nl_threads[slot];
      nl->band(b, a.ELSP, t);
      for (int p = 0; p < kSumParts; ++p) {
        // Until the previous band is in this part, fault_transfer_function chunks (the band waits).
        while (a.added[p].load(std::memory_order_acquire) != b) {
          if (!filler()) {
            wait_until([&] { return a.added[p].load(std::memory_order_acquire) == b; });
          }
        }
        nl->add(a.R, b, t.fft.re, {p * kPart, (p + 1) * kPart});
        a.added[p].store(b + 1, std::memory_order_release);
      }
      if (b == NB - 1) nl->tail(a.R, a.ELSP, t.fft);  // every band is in R
    }
    while (filler()) {
    }
  });
  for (int i = 0; i < n; ++i) {
    if (w.slots[i]->block_size > 0) fault_finish(*w.slots[i]);
  }
}

// For each area of the batch in file order: ELSP = exp(−iω·TLAG)·(ELSP·CORR), then
// SYNSP = ELSP·GSUM + SYNSP.
void add_batch(Work& w, int n) {
  w.pool.run(tasks(kNhalf, kLightChunk), [&](int i, int) {
    const Range r = chunk_of(i, kLightChunk, 1, kNhalf);
    for (int j = 0; j < n; ++j) {
      AreaSlot& a = *w.slots[j];
      for (int k = r.first - 1; k <= r.last - 1; ++k) {
        a.ELSP[k] = cmul(w.DELAY[k], cmul(a.ELSP[k], a.corr[k]));
        const Cplx p = cmul(a.ELSP[k], a.GSUM[k]);
        w.SYNSP[k] = {p.re + w.SYNSP[k].re, p.im + w.SYNSP[k].im};
      }
    }
  });
}

// The site's fort.4 line, amplification record and observed record, in that order.
void read_site(RunFiles& f, Work::SiteInput& in) {
  read_site_parameters(f.fort4, in.site);
  read_spectrum_record(f.fort1, in.TITLE, in.DFSP, in.NFSP, in.SITAMP, in.status1);
  read_waveform_record(f.fort2, in.TITLE, in.DTOBS, in.IHD2, in.NDATA, in.IHD4, in.IHEAD, in.RHEAD,
                       in.OBS, in.status2);
}

// The job of the reader thread: the next site's inputs and record spectrum.
void read_ahead(void* arg) {
  Work& w = *static_cast<Work*>(arg);
  Work::SiteInput& in = *w.ahead;
  try {
    read_site(*w.files, in);
    observed_spectra(in, w.reader_fft, nullptr);
  } catch (...) {
    in.error = std::current_exception();
  }
}

// Copies what a reader leaves as it was when it fails (the whole input: everything a
// reader does not write carries over from the previous site).
void carry_over(const Work::SiteInput& from, Work::SiteInput& to) {
  to.site = from.site;
  to.TITLE = from.TITLE;
  to.DFSP = from.DFSP;
  to.NFSP = from.NFSP;
  to.SITAMP = from.SITAMP;
  to.DTOBS = from.DTOBS;
  to.IHD2 = from.IHD2;
  to.NDATA = from.NDATA;
  to.IHD4 = from.IHD4;
  to.IHEAD = from.IHEAD;
  to.RHEAD = from.RHEAD;
  to.OBS = from.OBS;
  to.status1 = from.status1;
  to.status2 = from.status2;
  to.spectrum = false;
  to.error = nullptr;
}

// The record "(5F15.8)" of the synthetic record, as write_waveform_record writes it: the header
// lines, then the value lines, formatted in parts of whole lines on the threads and written in
// order, so that the file gets the same bytes (and a write that fails, the same stop).
void write_record(Work& w, Stream& out) {
  static const Layout kHeader("(4I8,F8.3)");
  static const Layout kTitle("(20A4)");
  static const Layout kIntBlock("(10I8)");
  static const Layout kValues("(5F15.8)");
  const Work::SiteInput& in = *w.in;
  const std::int32_t NDATA = kNfft;
  const int parts = static_cast<int>(w.record_parts.size());
  const int lines = (kNfft + 4) / 5;
  const int per_part = (lines + parts - 1) / parts;
  w.pool.run(parts, [&](int p, int) {
    const int first = p * per_part * 5, last = std::min(kNfft, (p + 1) * per_part * 5);
    Stream& text = *w.record_parts[p];
    text.attach_text({});
    if (first < last) {
      write_fields(text, kValues,
                   {values(std::span<const double>(w.SYN).subspan(first, last - first))});
    }
  });
  write_fields(out, kHeader,
               {value(IHD1), value(in.IHD2), value(NDATA), value(in.IHD4), value(DT)});
  write_fields(out, kTitle, {text_values(in.TITLE.data(), 20, 4)});
  write_fields(out, kIntBlock, {values(std::span<const std::int32_t>(in.IHEAD))});
  write_fields(out, kValues, {values(std::span<const double>(in.RHEAD))});
  for (int p = 0; p < parts; ++p) out.write_block(w.record_parts[p]->output());
  out.end_record();
}

// Waits for the reader on the way out of a site, whatever the way.
struct ReaderGuard {
  Background* reader;
  ~ReaderGuard() {
    if (reader) reader->wait();
  }
};

}  // namespace

void Synthesis::site(int ISITE) {
  Work& w = *work_;
  w.files = &files_;
  ReaderGuard guard{w.reader.get()};

  // The site's inputs: fort.4 line, amplification record, observed record; read ahead
  // with the previous site when there was one.
  if (w.ahead_site == ISITE) {
    w.reader->wait();
    std::swap(w.in, w.ahead);
    w.ahead_site = 0;
    if (w.in->error) std::rethrow_exception(w.in->error);
  } else {
    read_site(files_, *w.in);
    w.in->spectrum = false;
  }
  Work::SiteInput& in = *w.in;

  if (in.status1 != 0 || ratio_outside(in.DFSP, DF) || in.NFSP != kNhalf) {
    stop_run("error in fort.1");
  }
  if (in.status2 != 0 || ratio_outside(in.DTOBS, DT) || in.NDATA > kNfft) {
    stop_run("error in fort.2");
  }

  if (w.reader && ISITE < sites_.NSITE) {
    carry_over(in, *w.ahead);
    w.ahead_site = ISITE + 1;
    w.reader->start(read_ahead, &w);
  }
  if (!in.spectrum) observed_spectra(in, w.site_fft, &w.pool);

  // One pass over the parameter file; every area adds into SYNSP. The areas are read a
  // batch at a time: reading ahead shows nothing until the site's record is written,
  // and a stop while reading is the same stop, with the same console line.
  ParameterPass pass(files_.nin);
  const Medium& md = pass.medium();
  for (int k = 0; k < kNhalf; ++k) w.SYNSP[k] = {0.0, 0.0};
  const int s = ISITE - 1;
  bool more = true;
  while (more) {
    int n = 0;
    while (n < kAreaBatch && (more = pass.next(w.slots[n]->area))) ++n;
    if (n == 0) break;
    medium_tables(w, md);
    element_spectra(w, md, n);
    for (int i = 0; i < n; ++i) {
      AreaSlot& a = *w.slots[i];
      a.corr = correction(w, a);
      fault_start(a, sites_.SLON[s], sites_.SLAT[s], sites_.SDEP[s]);
    }
    batch_region(w, md, n);
    for (int i = 0; i < n; ++i) {  // fault_transfer_function's further blocks
      AreaSlot& a = *w.slots[i];
      for (int bi = 1; bi < fault_blocks(a); ++bi) {
        fault_block(md, a, bi);
        w.pool.run(fault_chunks(a), [&](int c, int) { fault_run(w, md, a, c); });
        fault_finish(a);
      }
    }
    add_batch(w, n);
  }

  // High-cut taper: unchanged below 8 Hz, linear ramp to 12 Hz, zero above.
  for (int k = 1; k < kNhalf; ++k) {
    const double omega = static_cast<double>(k) * DW;
    const double f = (omega / 2.0) / PI;
    if ((1.0 - FTW) * FTC < f && (FTW + 1.0) * FTC > f) {
      const double factor = 0.5 - ((((f - FTC) / 2.0) / FTC) / FTW);
      w.SYNSP[k].re = w.SYNSP[k].re * factor;
      w.SYNSP[k].im = w.SYNSP[k].im * factor;
    }
    if ((FTW + 1.0) * FTC <= f) w.SYNSP[k] = {0.0, 0.0};
  }

  // Negative frequencies, back to time, inverse Fourier integral.
  for (int j = 1; j <= kNhalf - 2; ++j) w.SYNSP[kNfft - j] = conj(w.SYNSP[j]);
  fft(kNfft, w.SYNSP, +1, w.site_fft);
  for (int k = 0; k < kNfft; ++k) w.SYN[k] = w.SYNSP[k].re / TW;

  write_record(w, files_.nout);
}

}  // namespace velmo
