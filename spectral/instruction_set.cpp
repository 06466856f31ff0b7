/*
 * Keeps one process-wide choice of instruction set in an atomic. The first instruction_set() call
 * finds it negative, works out the widest available set and stores it, while use_instruction_set()
 * replaces it after an availability test. Names, parsing and listing go through kAll and the two
 * switches, so a new set needs an entry in each.
 */
#include "spectral/instruction_set.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace velmo {

namespace {

// Narrowest first: widest_available() keeps the last available entry, so a reordering would change
// the default.
constexpr InstructionSet kAll[] = {InstructionSet::kScalar, InstructionSet::kSse2,
                                   InstructionSet::kAvx2};

// -1 until chosen: the widest set available, on first use.
std::atomic_int g_chosen{-1};

InstructionSet widest_available() {
  InstructionSet best = InstructionSet::kScalar;
  for (InstructionSet s : kAll) {
    if (instruction_set_available(s)) best = s;
  }
  return best;
}

}  // namespace

std::string_view instruction_set_name(InstructionSet set) {
  switch (set) {
    case InstructionSet::kScalar:
      return "scalar";
    case InstructionSet::kSse2:
      return "sse2";
    case InstructionSet::kAvx2:
      return "avx2";
  }
  return "?";
}

std::optional<InstructionSet> parse_instruction_set(std::string_view name) {
  for (InstructionSet s : kAll) {
    // The match is exact, so "AVX2" in capitals yields nullopt.
    if (instruction_set_name(s) == name) return s;
  }
  return std::nullopt;
}

bool instruction_set_available(InstructionSet set) {
  switch (set) {
    case InstructionSet::kScalar:
      return true;
#if defined(__x86_64__)
    case InstructionSet::kSse2:
      return true;  // the baseline of x86-64
    case InstructionSet::kAvx2:
      return __builtin_cpu_supports("avx2");
#endif
    // Off x86-64 the SSE2 and AVX2 cases are compiled out and end here, leaving scalar alone.
    default:
      return false;
  }
}

std::vector<InstructionSet> available_instruction_sets() {
  std::vector<InstructionSet> out;
  for (InstructionSet s : kAll) {
    if (instruction_set_available(s)) out.push_back(s);
  }
  return out;
}

InstructionSet instruction_set() {
  int chosen = g_chosen.load(std::memory_order_relaxed);
  if (chosen < 0) {
    chosen = static_cast<int>(widest_available());
    g_chosen.store(chosen, std::memory_order_relaxed);
  }
  return static_cast<InstructionSet>(chosen);
}

void use_instruction_set(InstructionSet set) {
  if (!instruction_set_available(set)) {
    throw std::invalid_argument("instruction set " + std::string(instruction_set_name(set)) +
                                " is not available on this processor");
  }
  g_chosen.store(static_cast<int>(set), std::memory_order_relaxed);
}

}  // namespace velmo
