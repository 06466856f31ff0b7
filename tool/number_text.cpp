#include "tool/number_text.h"

#include <charconv>

namespace velmo {

std::string shortest_text(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

}  // namespace velmo
