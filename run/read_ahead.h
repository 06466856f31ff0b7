// A site's inputs, read in turn, and read ahead.
//
// The readers of a site: its fort.4 line (or the given values), its amplification record
// (fort.1) and its observed record (fort.2), in that order, from where the previous
// site's reads left off. With more than one thread, ReadAhead reads the next site while
// the current one is computed and makes the observed record's spectra too; what the
// reads meet (a stop, an error) is raised when that site comes, at the point where the
// site reads its inputs, so that the run is the same as when each site reads its own.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "core/grid.h"
#include "records/waveform_record.h"
#include "run/parameter_file.h"
#include "run/synthesis.h"
#include "run/thread_pool.h"
#include "spectral/fft.h"

namespace velmo {

// What the readers write for a site: its fort.4 line, amplification record and observed
// record. A reader that fails leaves the rest as it was, so all of it carries over from
// the previous site.
struct ReaderOutputs {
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
};

// A site's inputs and what follows from its record alone: the record spectrum and the
// smoothed amplitude (made by the reader when it reads ahead).
struct SiteInput : ReaderOutputs {
  bool spectrum = false;  // OBSSP, OBSAMP and OBSSM made
  Spectrum OBSSP{};
  HalfSpectrum OBSAMP{}, OBSTERM{}, OBSSM{};  // OBSTERM: the smoothing's terms
  std::exception_ptr error;                   // what the reads ahead met
};

// The sites' inputs, in turn. With more than one thread the next site's are read on a
// thread of the read-ahead's own while the current site is worked on (the reads change
// nothing else, and an error they meet is raised when that site comes); on one thread,
// or should the system refuse the thread, each site reads its own.
class ReadAhead {
 public:
  // `given`: the sites' fort.4 values in place of the file's lines, or null.
  ReadAhead(bool threaded, const std::vector<SiteParameters>* given)
      : threaded_(threaded), given_(given) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead() { wait(); }

  // The inputs of site ISITE: those read ahead for it, or read now.
  SiteInput& take(RunFiles& files, int ISITE);
  // The inputs read ahead for site ISITE, once the reads have ended, when they met
  // nothing; null otherwise. take(ISITE) returns the same object.
  const SiteInput* ready(int ISITE) {
    if (ahead_site_ != ISITE) return nullptr;
    wait();
    return ahead_->error ? nullptr : ahead_.get();
  }
  // Begins reading site `next` from where the current inputs leave off.
  void start(RunFiles& files, int next);
  // Returns once no read is running.
  void wait() {
    if (reader_.joinable()) reader_.join();
  }

 private:
  bool threaded_;
  const std::vector<SiteParameters>* given_;
  std::unique_ptr<SiteInput> in_ = std::make_unique<SiteInput>();
  std::unique_ptr<SiteInput> ahead_ = std::make_unique<SiteInput>();
  int ahead_site_ = 0;                                          // the site ahead_ holds, 0 for none
  std::unique_ptr<FftWork> fft_ = std::make_unique<FftWork>();  // the reader's transforms
  std::jthread reader_;
};

// The record spectrum of OBS, then OBSAMP and OBSSM smoothed from it, the smoothing's
// steps on the pool's threads or, with none, on the calling thread.
void observed_spectra(SiteInput& in, FftWork& work, ThreadPool* pool);

}  // namespace velmo
