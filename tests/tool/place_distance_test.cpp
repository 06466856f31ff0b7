#include "tool/place_distance.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

// A degree of latitude anywhere, a degree of longitude shrinking with the latitude.
TEST(PlaceDistance, DegreesOfLatitudeAndLongitude) {
  EXPECT_NEAR(surface_km_apart(135.0, 35.0, 135.0, 35.01), 1.11195, 1e-9);
  EXPECT_NEAR(surface_km_apart(135.0, 60.0, 135.02, 60.0), 1.11195, 1e-4);  // cos 60° = 1/2
  EXPECT_EQ(surface_km_apart(1.0, 2.0, 1.0, 2.0), 0.0);
}

}  // namespace
}  // namespace velmo
