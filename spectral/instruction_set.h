// The instruction set the transform's butterflies run on.
//
// Scalar (one butterfly at a time), SSE2 (two, the x86-64 baseline) or AVX2 (four);
// every set gives the same bits. By default the widest one the processor has; a program
// or a test may choose another that it has with use_instruction_set(), for the whole
// process, before or between transforms (not while one runs).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace velmo {

enum class InstructionSet { kScalar, kSse2, kAvx2 };

// "scalar", "sse2", "avx2"; parse_instruction_set() takes those names.
std::string_view instruction_set_name(InstructionSet set);
std::optional<InstructionSet> parse_instruction_set(std::string_view name);

// Whether this processor (and its operating system) runs the set.
bool instruction_set_available(InstructionSet set);
// The sets available here, narrowest first.
std::vector<InstructionSet> available_instruction_sets();

// The set in use.
InstructionSet instruction_set();
// Uses `set` from now on; std::invalid_argument when the processor lacks it.
void use_instruction_set(InstructionSet set);

}  // namespace velmo
