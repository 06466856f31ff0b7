// Reproducible random draws: the same seed gives the same sequence on any machine.
//
// The generator is std::mt19937_64, whose output sequence the C++ standard fixes;
// the mapping onto a range is our own (the standard distributions differ between
// libraries): an integer in [lo, hi] is x mod (hi − lo + 1) for the first output
// x below the largest multiple of the range's size, so every integer of the range
// is equally likely.
#pragma once

#include <cstdint>
#include <random>

namespace velmo {

class UniformDraw {
 public:
  explicit UniformDraw(std::uint64_t seed) : engine_(seed) {}
  // An integer of [lo, hi], both included (lo ≤ hi).
  std::int64_t integer(std::int64_t lo, std::int64_t hi);

 private:
  std::mt19937_64 engine_;
};

}  // namespace velmo
