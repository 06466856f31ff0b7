// The stop a piece of code ends with, for tests of checked stops and fatal errors.
#pragma once

#include <gtest/gtest.h>

#include "core/stop.h"

namespace velmo::test_support {

// Runs f and returns the RunStop it throws; a return without a stop fails the test
// and gives a stop of status −1.
template <class F>
RunStop stop_of(F&& f) {
  try {
    f();
  } catch (const RunStop& stop) {
    return stop;
  }
  ADD_FAILURE() << "no stop";
  return RunStop(-1, "");
}

}  // namespace velmo::test_support
