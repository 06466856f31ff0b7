#include "run/thread_pool.h"

#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>

namespace velmo {

namespace {

// How long an idle thread spins before it sleeps; after the first few microseconds
// it yields the processor between looks, so that a thread that has work gets it.
constexpr auto kSpinTime = std::chrono::microseconds(50);
constexpr int kBusySpins = 256;

// Spins until done() holds or kSpinTime has passed; true when done() holds.
template <typename Done>
bool spin_until(Done done) {
  for (int i = 0; i < kBusySpins; ++i) {
    if (done()) return true;
    spin_pause();
  }
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    if (done()) return true;
    std::this_thread::yield();
    if (std::chrono::steady_clock::now() > until) return done();
  }
}

std::atomic_int g_thread_override{0};

}  // namespace

ThreadPool::ThreadPool(int threads) {
  for (int slot = 1; slot < threads; ++slot) {
    try {
      workers_.emplace_back([this, slot] { work(slot); });
    } catch (const std::system_error&) {
      break;  // go on with the threads there are
    }
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true);
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ThreadPool::dispatch(int count, void* task, Call call) {
  task_ = task;
  call_ = call;
  count_ = count;
  next_.store(0, std::memory_order_relaxed);
  busy_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(mutex_);  // a worker about to sleep sees the change
  }
  wake_.notify_all();

  take_tasks(0);

  auto finished = [this] { return busy_.load(std::memory_order_acquire) == 0; };
  if (!spin_until(finished)) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, finished);
  }
  std::exception_ptr error;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    error = std::move(error_);
    error_ = nullptr;
  }
  if (error) std::rethrow_exception(error);
}

void ThreadPool::take_tasks(int slot) {
  for (;;) {
    const int i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    try {
      call_(task_, i, slot);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = std::current_exception();
    }
  }
}

void ThreadPool::work(int slot) {
  std::uint64_t seen = 0;
  for (;;) {
    auto woken = [this, &seen] {
      return stopping_.load(std::memory_order_acquire) ||
             generation_.load(std::memory_order_acquire) != seen;
    };
    if (!spin_until(woken)) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, woken);
    }
    if (stopping_.load(std::memory_order_acquire)) return;
    seen = generation_.load(std::memory_order_acquire);
    take_tasks(slot);
    if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_one();
    }
  }
}

Background::Background() : thread_([this] { loop(); }) {}

Background::~Background() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Background::start(void (*job)(void*), void* arg) {
  wait();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = job;
    arg_ = arg;
    busy_ = true;
  }
  changed_.notify_all();
}

void Background::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
}

void Background::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (busy_) {
      lock.unlock();
      job_(arg_);
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    } else if (stopping_) {
      return;
    }
  }
}

int run_thread_count(std::ostream& warn) {
  if (const int fixed = g_thread_override.load(); fixed > 0) return fixed;

  int cores = 1;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
  if (cores < 1) cores = 1;
  if (cores > kMaxThreads) cores = kMaxThreads;

  const char* text = std::getenv("VELMO_THREADS");
  if (!text) return cores;
  // Digits only, at least one, value at least 1.
  long long n = 0;
  bool ok = *text != '\0';
  for (const char* p = text; ok && *p; ++p) {
    if (*p < '0' || *p > '9') {
      ok = false;
    } else if (n <= kMaxThreads) {
      n = n * 10 + (*p - '0');
    }
  }
  if (ok && n >= 1) return n > kMaxThreads ? kMaxThreads : static_cast<int>(n);
  warn << "velmo: VELMO_THREADS=\"" << text << "\" is not a positive integer; using " << cores
       << (cores == 1 ? " thread" : " threads") << '\n';
  warn.flush();
  return cores;
}

void set_thread_count(int threads) {
  g_thread_override.store(threads > 0 ? threads : 0);
}

}  // namespace velmo
