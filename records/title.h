// The 80-character title line shared by waveform and spectrum records, held as
// 20 pieces of 4 characters (piece p occupies columns 4p−3..4p).
#pragma once

#include <array>
#include <cstdint>

namespace velmo {

using Title = std::array<char, 80>;
using IntHeader = std::array<std::int32_t, 20>;
using RealHeader = std::array<double, 20>;

}  // namespace velmo
