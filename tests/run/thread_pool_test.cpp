// The pool on its own: every index once, slots within the pool, a failing task's
// exception rethrown once every other task has ended, and the pool usable afterwards,
// whether its workers were spinning or asleep when the phase began.
#include "run/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmo {
namespace {

using std::chrono::microseconds;

// Runs `count` tasks and checks that each index ran once on a slot of the pool.
void expect_every_index_once(ThreadPool& pool, int count) {
  std::vector<std::atomic_int> runs(static_cast<std::size_t>(count));
  std::atomic_int bad_slot{-1};
  pool.run(count, [&](int i, int slot) {
    runs[i].fetch_add(1);
    if (slot < 0 || slot >= pool.size()) bad_slot.store(slot);
  });
  EXPECT_EQ(bad_slot.load(), -1);
  for (int i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "index " << i;
}

TEST(ThreadPool, EveryIndexOnceAndAFailureRethrownAfterTheOtherTasks) {
  for (int threads : {1, 2, 5}) {
    ThreadPool pool(threads);
    ASSERT_EQ(pool.size(), threads);
    for (int count : {0, 1, 7, 1000}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", tasks " + std::to_string(count));
      expect_every_index_once(pool, count);
      std::this_thread::sleep_for(microseconds(2000));  // the workers fall asleep
      expect_every_index_once(pool, count);
      if (count == 0) continue;

      // One task throws at once while the others take a while: when run() rethrows,
      // none may still be running, and none may have run twice.
      const int thrower = count / 2;
      std::atomic_int running{0}, after_end{0};
      std::vector<std::atomic_int> runs(static_cast<std::size_t>(count));
      try {
        pool.run(count, [&](int i, int) {
          runs[i].fetch_add(1);
          if (i == thrower) throw std::runtime_error("task " + std::to_string(i));
          running.fetch_add(1);
          std::this_thread::sleep_for(microseconds(300));
          running.fetch_sub(1);
          after_end.fetch_add(1);
        });
        ADD_FAILURE() << "run() returned";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "task " + std::to_string(thrower));
        EXPECT_EQ(running.load(), 0);
      }
      for (int i = 0; i < count; ++i) ASSERT_LE(runs[i].load(), 1) << "index " << i;
      const int ended = after_end.load();
      std::this_thread::sleep_for(microseconds(1000));
      EXPECT_EQ(after_end.load(), ended) << "a task ran after run() had rethrown";

      expect_every_index_once(pool, count);  // the failure is gone with its phase
    }
  }
}

// Several tasks fail: run() rethrows one of their exceptions, once.
TEST(ThreadPool, OfSeveralFailuresOneIsRethrown) {
  ThreadPool pool(5);
  int caught = 0;
  try {
    pool.run(100, [](int i, int) {
      std::this_thread::sleep_for(microseconds(50));
      throw i;
    });
  } catch (int i) {
    ++caught;
    EXPECT_GE(i, 0);
    EXPECT_LT(i, 100);
  }
  EXPECT_EQ(caught, 1);
}

}  // namespace
}  // namespace velmo
