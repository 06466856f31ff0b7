/*
 * Checks that reading an option's value moves the index onto that value, here from 0 to 1, and
 * that an option standing last throws, leaving the index at 2.
 */
#include "batch/option_value.h"

#include <gtest/gtest.h>

#include "tool/tool_error.h"

namespace velmo {
namespace {

TEST(OptionValue, TakesTheNextArgumentOrNamesTheOption) {
  const std::vector<std::string> args = {"--out", "dir", "--jobs"};
  std::size_t i = 0;
  EXPECT_EQ(option_value(args, i), "dir");
  EXPECT_EQ(i, 1u);
  i = 2;
  try {
    option_value(args, i);
    ADD_FAILURE() << "--jobs without a value: accepted";
  } catch (const ToolError& e) {
    EXPECT_STREQ(e.what(), "--jobs: a value was expected");
  }
  EXPECT_EQ(i, 2u);
}

}  // namespace
}  // namespace velmo
