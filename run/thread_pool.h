// The threads of a run, and how many there are.
//
// A ThreadPool holds size() threads: the thread that calls run() takes part as slot 0
// and size() − 1 workers wait between calls. run(count, task) calls task(i, slot) once
// for every i in [0, count), the tasks going to whichever thread is free next, and
// returns when every call has returned. slot (0 ≤ slot < size()) tells the calling
// thread apart, so that each thread can use working arrays of its own; nothing else
// about the assignment is fixed, so a task must not depend on which slot runs it or in
// which order the tasks run. Results that must not depend on the thread count are
// therefore computed per task into places of their own and combined in a fixed order.
// The first exception a task throws is rethrown by run() once all tasks have ended.
//
// The pool is used from one thread at a time; tasks must not call run() themselves. A
// task may wait for work that another task has already begun (it is running then), never
// for a task that has not started.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace velmo {

class ThreadPool {
 public:
  // Starts threads − 1 workers (threads ≥ 1). Should the system refuse a thread,
  // the pool goes on with those it has.
  explicit ThreadPool(int threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  int size() const { return static_cast<int>(workers_.size()) + 1; }

  template <typename Task>
  void run(int count, Task&& task) {
    if (count <= 0) return;
    if (size() == 1 || count == 1) {
      for (int i = 0; i < count; ++i) task(i, 0);
      return;
    }
    dispatch(count, &task, [](void* t, int i, int slot) { (*static_cast<Task*>(t))(i, slot); });
  }

 private:
  using Call = void (*)(void* task, int index, int slot);
  void dispatch(int count, void* task, Call call);
  void work(int slot);
  void take_tasks(int slot);

  std::vector<std::thread> workers_;
  // A worker that finds no new generation spins for a short while (the calls of a
  // site follow each other closely), then sleeps on wake_; the caller likewise waits
  // for busy_ to reach 0, then sleeps on done_.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::atomic<std::uint64_t> generation_{0};  // one per run() that involves the workers
  std::atomic_bool stopping_{false};
  std::atomic_int busy_{0};  // workers still inside the current generation

  // The current run(); written before the generation changes, read after.
  void* task_ = nullptr;
  Call call_ = nullptr;
  int count_ = 0;
  std::atomic_int next_{0};
  std::exception_ptr error_;  // under mutex_
};

// One thread of its own for work that runs beside the pool's (reading ahead): start()
// hands it a job, wait() returns once the job has ended. A job must not throw; the
// thread ends with the object.
class Background {
 public:
  Background();
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Runs job on the thread; a job already running is waited for first.
  void start(void (*job)(void*), void* arg);
  void wait();

 private:
  void loop();
  std::mutex mutex_;
  std::condition_variable changed_;
  void (*job_)(void*) = nullptr;
  void* arg_ = nullptr;
  bool busy_ = false, stopping_ = false;
  std::thread thread_;  // last: started once the members above exist
};

// Waits until done() holds: a short busy spin, then yielding the processor between
// looks (the thread waited for may be waiting for a processor itself).
inline void spin_pause();
template <typename Done>
void wait_until(Done done) {
  for (int i = 0; i < 64; ++i) {
    if (done()) return;
    spin_pause();
  }
  while (!done()) std::this_thread::yield();
}

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Most threads a run starts: every thread has working arrays of its own (about 0.5 MB).
constexpr int kMaxThreads = 64;

// The thread count of a run: VELMO_THREADS when it holds a positive integer (a value
// above kMaxThreads counts as kMaxThreads), otherwise the number of processors this
// process may run on (its CPU affinity). Any other value of VELMO_THREADS writes one
// warning line to `warn` and is ignored. A count set with set_thread_count() takes
// precedence over both.
int run_thread_count(std::ostream& warn);

// Fixes the thread count of the runs that follow (tests); 0 goes back to the default.
void set_thread_count(int threads);

}  // namespace velmo
