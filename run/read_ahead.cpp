/*
 * Reads one site's inputs, optionally on a background thread while the current site is being
 * computed. start() fills the spare buffer with the next site's records and spectra; take() waits
 * for it and swaps the buffers, or reads directly when nothing was started. While the reader runs
 * it owns the spare buffer and its input streams, so the next take() must ask for the started
 * site.
 */
#include "run/read_ahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "records/spectrum_record.h"
#include "run/element_spectrum.h"
#include "run/task_chunks.h"

namespace velmo {

namespace {

// Site ISITE's fort.4 line (or its given values), amplification record and observed
// record, in that order.
void read_site(RunFiles& f, const std::vector<SiteParameters>* given, int ISITE,
               ReaderOutputs& in) {
  // ISITE only selects the given values; the streams are read from where they stand, so sites must
  // come in file order.
  if (given) {
    in.site = (*given)[ISITE - 1];
  } else {
    read_site_parameters(f.fort4, in.site);
  }
  read_spectrum_record(f.fort1, in.TITLE, in.DFSP, in.NFSP, in.SITAMP, in.status1);
  WaveformRecord w = read_waveform_record(f.fort2);
  in.status2 = w.ISTAT;
  if (w.ISTAT != 0) return;  // the run stops on it at the site's check
  in.TITLE = w.TITLE;
  in.DTOBS = w.DTREC;
  in.IHD2 = w.IHD2;
  in.NDATA = w.NDATA;
  in.IHD4 = w.IHD4;
  in.IHEAD = w.IHEAD;
  in.RHEAD = w.RHEAD;
  // Clears the previous site's samples, which would otherwise remain behind a shorter record.
  in.OBS.fill(0.0);
  std::copy(w.WAVE.begin(), w.WAVE.end(), in.OBS.begin());
}

}  // namespace

SiteInput& ReadAhead::take(RunFiles& files, int ISITE) {
  if (ahead_site_ == ISITE) {
    wait();
    std::swap(in_, ahead_);
    ahead_site_ = 0;
    // A reader's exception surfaces here, when its site's turn comes.
    if (in_->error) std::rethrow_exception(in_->error);
  } else {
    read_site(files, given_, ISITE, *in_);
    in_->spectrum = false;
  }
  return *in_;
}

void ReadAhead::start(RunFiles& files, int next) {
  if (!threaded_) return;
  wait();
  static_cast<ReaderOutputs&>(*ahead_) = *in_;  // what a failing reader leaves as it was
  ahead_->spectrum = false;
  ahead_->error = nullptr;
  try {
    reader_ = std::jthread([this, &files, next] {
      try {
        read_site(files, given_, next, *ahead_);
        observed_spectra(*ahead_, *fft_, nullptr);
      } catch (...) {
        ahead_->error = std::current_exception();
      }
    });
    ahead_site_ = next;
  } catch (const std::system_error&) {
    // Sites count from 1, so 0 matches none and take() reads directly.
    ahead_site_ = 0;  // no thread: the site reads its own
  }
}

void observed_spectra(SiteInput& in, FftWork& work, ThreadPool* pool) {
  record_spectrum(in.OBS, in.OBSSP, work);
  if (pool) {
    pool->run(task_count(kNhalf, kLightChunk), [&](int i, int) {
      const TaskRange r = task_range(i, kLightChunk, 0, kNhalf);
      amplitude_terms(in.OBSSP, in.OBSAMP, in.OBSTERM, r.first, r.last);
    });
    // A second pass, since smoothing near a chunk's edge needs terms from neighbouring chunks.
    pool->run(task_count(kNhalf, kLightChunk), [&](int i, int) {
      const TaskRange r = task_range(i, kLightChunk, 0, kNhalf);
      smooth_terms(in.OBSTERM, in.OBSSM, r.first, r.last);
    });
  } else {
    amplitude_terms(in.OBSSP, in.OBSAMP, in.OBSTERM, 0, kNhalf);
    smooth_terms(in.OBSTERM, in.OBSSM, 0, kNhalf);
  }
  in.spectrum = true;
}

}  // namespace velmo
