// The shortest text that reads back to the same double.
#include "tool/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace velmo {
namespace {

// Compares shortest_text with fixed texts, among them negative zero, the smallest subnormal and
// infinity, and parses the finite ones back.
TEST(NumberText, ShortestTextReadsBackToTheSameDouble) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{0.1, "0.1"},   {12.0, "12"},          {-0.0, "-0"}, {1e30, "1e+30"},
               {5e-324, "5e-324"}, {0.30000000000000004, "0.30000000000000004"},
               {std::numeric_limits<double>::infinity(), "inf"}};
  for (const auto& c : cases) {
    EXPECT_EQ(shortest_text(c.v), c.text);
    if (std::isfinite(c.v)) {
      // -0.0 == 0.0 holds, so the sign of zero is checked only by the text comparison above.
      EXPECT_EQ(std::strtod(shortest_text(c.v).c_str(), nullptr), c.v);
    }
  }
}

}  // namespace
}  // namespace velmo
