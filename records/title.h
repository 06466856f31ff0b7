// The 80-character title line shared by waveform and spectrum records, held as
// 20 pieces of 4 characters (piece p occupies columns 4p−3..4p).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace velmo {

using Title = std::array<char, 80>;
using IntHeader = std::array<std::int32_t, 20>;
using RealHeader = std::array<double, 20>;

// TEXT as a title: its first 80 characters, blanks after it.
inline Title title_of(std::string_view text) {
  Title t;
  t.fill(' ');
  std::copy_n(text.begin(), std::min<std::size_t>(t.size(), text.size()), t.begin());
  return t;
}

}  // namespace velmo
