#include "spectral/instruction_set.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmo {
namespace {

TEST(InstructionSet, NamesParseBackAndOthersAreRefused) {
  for (InstructionSet s : {InstructionSet::kScalar, InstructionSet::kSse2, InstructionSet::kAvx2}) {
    EXPECT_EQ(parse_instruction_set(instruction_set_name(s)), s);
  }
  for (const char* bad : {"", "AVX2", "avx", "sse2 ", "avx512"}) {
    EXPECT_FALSE(parse_instruction_set(bad).has_value()) << bad;
  }
}

// The default is the widest set available; each available set can be chosen and is then
// the one in use; a set the processor lacks is refused and changes nothing.
TEST(InstructionSet, ChoosesOnlyWhatTheProcessorHas) {
  const std::vector<InstructionSet> sets = available_instruction_sets();
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(sets.front(), InstructionSet::kScalar);
  EXPECT_EQ(instruction_set(), sets.back());
#if defined(__x86_64__)
  EXPECT_TRUE(instruction_set_available(InstructionSet::kSse2));
#endif
  for (InstructionSet s : sets) {
    use_instruction_set(s);
    EXPECT_EQ(instruction_set(), s);
  }
  use_instruction_set(InstructionSet::kScalar);
  for (InstructionSet s : {InstructionSet::kSse2, InstructionSet::kAvx2}) {
    if (instruction_set_available(s)) continue;
    EXPECT_THROW(use_instruction_set(s), std::invalid_argument);
    EXPECT_EQ(instruction_set(), InstructionSet::kScalar);
  }
  use_instruction_set(sets.back());
}

}  // namespace
}  // namespace velmo
