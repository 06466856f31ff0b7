// TOML basic strings of any text.
#include "tool/toml_text.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

// Each case pairs raw text with the exact TOML literal, surrounding quotes included. Control
// characters become a four-digit uppercase hex escape, tab included, while non-ASCII text such as
// ü passes through unchanged.
TEST(TomlText, QuotesAndEscapesEveryControlCharacter) {
  const struct {
    std::string text, toml;
  } cases[] = {{"plain", "\"plain\""},
               {"a \"b\" \\c", "\"a \\\"b\\\" \\\\c\""},
               {"tab\there", "\"tab\\u0009here\""},
               {std::string("nul\0x", 5), "\"nul\\u0000x\""},
               {"del\x7f", "\"del\\u007F\""},
               {"Zürich", "\"Zürich\""}};
  for (const auto& c : cases) EXPECT_EQ(toml_string(c.text), c.toml) << c.text;
}

}  // namespace
}  // namespace velmo
