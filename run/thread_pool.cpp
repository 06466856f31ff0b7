#include "run/thread_pool.h"

#include <chrono>
#include <system_error>

namespace velmo {

namespace {

// How long a thread spins before it sleeps: long enough to bridge the gap between two
// phases of a site, short enough that a thread with nothing to do gives its processor
// back before it matters on a shared machine.
constexpr auto kSpinTime = std::chrono::microseconds(30);
constexpr int kSpinsPerClock = 64;  // looks between two readings of the clock

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins until done() holds or kSpinTime has passed; true when done() holds.
template <typename Done>
bool spin_until(Done done) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < kSpinsPerClock; ++i) {
      if (done()) return true;
      spin_pause();
    }
    if (std::chrono::steady_clock::now() > until) return done();
  }
}

// Waits until `value` differs from `old`: a bounded spin, then an atomic wait.
template <typename T>
T wait_for_change(const std::atomic<T>& value, T old) {
  T now = old;
  if (spin_until([&] { return (now = value.load(std::memory_order_acquire)) != old; })) {
    return now;
  }
  while ((now = value.load(std::memory_order_acquire)) == old) value.wait(old);
  return now;
}

}  // namespace

ThreadPool::ThreadPool(int threads) {
  workers_.reserve(threads > 1 ? static_cast<std::size_t>(threads - 1) : 0);
  for (int slot = 1; slot < threads; ++slot) {
    try {
      workers_.emplace_back([this, slot](std::stop_token stop) { work(stop, slot); });
    } catch (const std::system_error&) {
      break;  // go on with the threads there are
    }
  }
}

ThreadPool::~ThreadPool() {
  for (std::jthread& t : workers_) t.request_stop();
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  workers_.clear();  // joins
}

void ThreadPool::dispatch(int count, void* task, Call call) {
  task_ = task;
  call_ = call;
  count_ = count;
  next_.store(0, std::memory_order_relaxed);
  failed_.store(false, std::memory_order_relaxed);
  const bool shared = !workers_.empty() && count > 1;
  if (shared) {
    ++phases_;
    entry_.store(std::uint64_t{phases_} << 32, std::memory_order_release);
    generation_.store(phases_, std::memory_order_release);
    generation_.notify_all();
  }

  take_tasks(0);

  if (shared) {
    // Every index is handed out: no worker joins from here on, and the phase has ended
    // when those inside have left.
    const std::uint32_t ended = ended_.load(std::memory_order_relaxed);
    if ((entry_.fetch_or(kClosed, std::memory_order_acq_rel) & kInside) != 0) {
      wait_for_change(ended_, ended);
    }
  }
  if (failed_.load(std::memory_order_acquire)) {
    std::exception_ptr error;
    {
      std::lock_guard<std::mutex> lock(error_mutex_);
      error = std::move(error_);
      error_ = nullptr;
    }
    std::rethrow_exception(error);
  }
}

void ThreadPool::take_tasks(int slot) {
  while (!failed_.load(std::memory_order_relaxed)) {
    const int i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    try {
      call_(task_, i, slot);
    } catch (...) {
      std::lock_guard<std::mutex> lock(error_mutex_);
      if (!error_) error_ = std::current_exception();
      failed_.store(true, std::memory_order_release);
    }
  }
}

bool ThreadPool::join() {
  std::uint64_t entry = entry_.load(std::memory_order_acquire);
  while ((entry & kClosed) == 0) {
    if (entry_.compare_exchange_weak(entry, entry + 1, std::memory_order_acquire)) return true;
  }
  return false;
}

void ThreadPool::leave() {
  const std::uint64_t before = entry_.fetch_sub(1, std::memory_order_acq_rel);
  if ((before & kClosed) != 0 && (before & kInside) == 1) {
    ended_.fetch_add(1, std::memory_order_release);
    ended_.notify_one();
  }
}

void ThreadPool::work(std::stop_token stop, int slot) {
  std::uint32_t seen = 0;
  for (;;) {
    seen = wait_for_change(generation_, seen);
    if (stop.stop_requested()) return;
    // The phase open now, which may be a later one than `seen` (joining it twice finds
    // no task the second time).
    if (!join()) continue;
    take_tasks(slot);
    leave();
  }
}

}  // namespace velmo
