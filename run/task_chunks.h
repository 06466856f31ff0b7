// How the synthesis cuts a range of elements into the tasks of a phase: task i of
// task_range(i, chunk, lo, hi) holds the elements [lo + i·chunk, min(hi, lo + (i + 1)·chunk)),
// 0-based, and task_count(n, chunk) tasks hold n elements.
#pragma once

namespace velmo {

constexpr int kLightChunk = 1024;  // task of a few operations per frequency element

inline int task_count(int n, int chunk) {
  return (n + chunk - 1) / chunk;
}

struct TaskRange {
  int first, last;
};

inline TaskRange task_range(int i, int chunk, int lo, int hi) {
  const int first = lo + i * chunk;
  const int last = first + chunk;
  return {first, last < hi ? last : hi};
}

}  // namespace velmo
