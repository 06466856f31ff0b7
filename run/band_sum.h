// The sum of one area's band series, band after band in band order.
//
// The nonlinear correction's band tasks each write one band's decayed series; the area's
// sum adds them, every sample the bands 0, 1, 2, ... in that order (the order of the
// loops as written, so the same bits whatever the thread count or the order in which
// the bands are ready).
#pragma once

#include <array>
#include <atomic>

#include "core/grid.h"

namespace velmo {

// The sum of one area's band series, band after band in band order (the order of the
// loops as written), added by whichever band task finds the next band ready once its own
// is in place: no task waits for another, and most series are added soon after they are
// written, while they are still in cache. The samples are added in kLanes ranges, each
// with its own next band, so that several tasks can add at once and a task that is
// held up while adding holds up one range only.
template <int NB>
class BandSum {
 public:
  static constexpr int kLanes = 8;
  static constexpr int kLaneSize = kNfft / kLanes;
  static_assert(kNfft % kLanes == 0);

  void start(Series& sum) {
    sum_ = &sum;
    for (Lane& l : lanes_) l.next = 0;
    for (std::atomic_bool& r : ready_) r.store(false, std::memory_order_relaxed);
  }
  // Band b's series is in place: add(sum, c, range) adds band c over a range of samples;
  // it is called for b and every band after it that is ready, in each range no other
  // task is adding (that task then adds them).
  template <typename Add>
  void band_ready(int b, Add add) {
    ready_[b].store(true);
    for (int k = 0; k < kLanes; ++k) advance((b + k) % kLanes, add);
  }

 private:
  struct alignas(64) Lane {
    std::atomic_bool adding{false};
    int next = 0;  // the next band to add; read and written only while holding `adding`
  };

  template <typename Add>
  void advance(int lane, Add add) {
    Lane& l = lanes_[lane];
    const IndexRange range{lane * kLaneSize, (lane + 1) * kLaneSize};
    for (;;) {
      if (l.adding.exchange(true)) return;
      int next = l.next;
      while (next < NB && ready_[next].load()) add(*sum_, next++, range);
      l.next = next;
      l.adding.store(false);
      // A band made ready while this task was adding, whose task found the lane taken.
      if (next == NB || !ready_[next].load()) return;
    }
  }

  std::array<Lane, kLanes> lanes_{};
  std::array<std::atomic_bool, NB> ready_{};
  Series* sum_ = nullptr;
};

}  // namespace velmo
