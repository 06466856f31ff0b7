// The medium and one [[area]] of 2 × 2 elements that the scenario tests build their
// scenario files on; the sites and [output] are each test's own.
#pragma once

#include <string>

namespace velmo::test_support {

inline std::string medium_and_area() {
  return R"([medium]
density = 2.7
shear_velocity = 3.5
q0 = 100
q_exponent = 0.7

[[area]]
start_longitude = 135.0
start_latitude = 35.0
start_depth = 8.0
length = 6.0
width = 4.0
start_along_strike = 2.0
start_up_dip = 1.5
strike = 20.0
dip = 75.0
moment = 2.0e24
rupture_velocity = 2.7
rise_time = 0.6
start_time = 0.0
elements_along_strike = 2
elements_along_dip = 2
superposition = 2
)";
}

}  // namespace velmo::test_support
