// The error of every batch command: what() is one line, "FILE:LINE: what was
// expected" or "PATH: what went wrong", without the command's name.
#pragma once

#include <stdexcept>

namespace velmo {

struct BatchError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace velmo
