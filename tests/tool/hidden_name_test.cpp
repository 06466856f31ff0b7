// Hidden names beside an output stay within NAME_MAX whatever the output's name, and
// two long names never share one.
#include "tool/hidden_name.h"

#include <gtest/gtest.h>

#include <climits>

namespace velmo {
namespace {

TEST(HiddenName, StaysWithinTheLimitCutAtACharacterAndKeepsLongNamesApart) {
  EXPECT_EQ(hidden_name("out", ".velmo-lock"), ".out.velmo-lock");
  std::string e;
  for (int i = 0; i < 127; ++i) e += "\xc3\xa9";  // é, 254 bytes
  const std::string names[] = {std::string(237, 'a'), std::string(238, 'a'), std::string(255, 'a'),
                               std::string(254, 'a') + "b", e};
  for (const std::string& name : names) {
    for (const char* suffix : {".velmo-lock", ".velmo-tmp-XXXXXX", ".XXXXXX"}) {
      SCOPED_TRACE(name.size());
      const std::string hidden = hidden_name(name, suffix);
      EXPECT_LE(hidden.size(), static_cast<std::size_t>(NAME_MAX));
      EXPECT_TRUE(hidden.ends_with(suffix));
      EXPECT_EQ(hidden.rfind("." + name.substr(0, 100), 0), 0u);
      if (name == e) {  // whole characters only: the byte before "~" ends one
        const std::size_t tilde = hidden.rfind('~');
        EXPECT_EQ(hidden[tilde - 1], '\xa9');
      }
    }
  }
  EXPECT_EQ(hidden_name(names[0], ".velmo-lock"), "." + names[0] + ".velmo-lock");
  EXPECT_NE(hidden_name(names[2], ".velmo-lock"), hidden_name(names[3], ".velmo-lock"));
  EXPECT_EQ(hidden_name(names[2], ".velmo-lock"), hidden_name(names[2], ".velmo-lock"));
}

}  // namespace
}  // namespace velmo
