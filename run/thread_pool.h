// The threads of a run.
//
// A ThreadPool holds size() threads: the thread that calls run() takes part as slot 0
// and size() − 1 workers wait between calls. run(count, task) is one phase: it calls
// task(i, slot) once for every i in [0, count), the tasks going to whichever thread is
// free next, and returns when every call has returned. slot (0 ≤ slot < size()) tells
// the calling thread apart, so that each thread can use working arrays of its own;
// nothing else about the assignment is fixed, so a task must not depend on which slot
// runs it or in which order the tasks run. Results that must not depend on the thread
// count are therefore computed per task into places of their own and combined in a
// fixed order. No task may wait for another task of the same phase.
//
// Errors: once a task has thrown, the tasks of the phase not yet begun are skipped;
// run() rethrows the first exception once every task that began has ended.
//
// Joining: a worker takes part in a phase from the moment it joins it until it finds no
// task left. Once every index has been handed out the caller closes the phase and waits
// only for the workers inside it, so that a worker that wakes late (or not at all: its
// processor busy with something else) delays no phase; it joins the next one.
//
// Waiting: a worker between phases, and the caller at the end of a phase, spin for a
// bounded time (tens of microseconds: the phases of a site follow each other closely),
// then sleep on an atomic wait until notified. No thread yields in a loop.
//
// The pool is used from one thread at a time; tasks must not call run() themselves.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stop_token>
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
    dispatch(count, &task, [](void* t, int i, int slot) { (*static_cast<Task*>(t))(i, slot); });
  }

 private:
  using Call = void (*)(void* task, int index, int slot);
  void dispatch(int count, void* task, Call call);
  void work(std::stop_token stop, int slot);
  bool join();   // a worker enters the current phase; false once it is closed
  void leave();  // and leaves it
  void take_tasks(int slot);

  // The current phase; written before it opens, read by the workers that join it.
  void* task_ = nullptr;
  Call call_ = nullptr;
  int count_ = 0;
  std::atomic_int next_{0};         // the next index to hand out
  std::atomic_bool failed_{false};  // a task of the phase has thrown
  std::mutex error_mutex_;
  std::exception_ptr error_;  // the first exception of the phase, under error_mutex_

  // The phase that involves the workers: its number in the high 32 bits, kClosed, and
  // the number of workers inside it in the low bits.
  static constexpr std::uint64_t kClosed = std::uint64_t{1} << 31;
  static constexpr std::uint64_t kInside = kClosed - 1;
  std::atomic<std::uint64_t> entry_{kClosed};
  std::uint32_t phases_ = 0;                  // phases opened, the caller's count
  std::atomic<std::uint32_t> generation_{0};  // the last phase opened, where workers wait
  std::atomic<std::uint32_t> ended_{0};       // counts the closed phases left by a worker last
  std::vector<std::jthread> workers_;         // last: started once the members above exist
};

}  // namespace velmo
