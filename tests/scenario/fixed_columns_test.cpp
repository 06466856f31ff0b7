// Values in the fixed columns of the legacy files, and the SHA-256 of run.json.
#include "scenario/fixed_columns.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>

#include "records/fields.h"
#include "scenario/sha256.h"
#include "tests/scenario/legacy_set.h"

namespace velmo {
namespace {

// Parses `text` the way a reader of the legacy field does, with the decimals of its format, so
// that the tests judge a spelling by the value it gives back. A text the parser refuses is
// recorded as a failure and the test goes on.
double read_back(const std::string& text, int decimals) {
  double v = 0.0;
  EXPECT_TRUE(parse_real_field(text, decimals, v)) << text;
  return v;
}

// Compares bytes because == takes 0.0 and -0.0 as equal, and the -0.0 case below has to tell them
// apart.
bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(FixedReal, SpellsEveryValueAFieldCanHoldSoThatItReadsBack) {
  const struct {
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {2.7, 8, 3, "   2.700"},       // as the program writes it
      {4.0e25, 8, 3, " 4.0E+25"},    // a moment, with an exponent
      {135.0412, 8, 3, "135.0412"},  // more decimals than the field's three
      {0.0001, 8, 3, " 1.0E-04"},
      {-0.0, 8, 3, "  -0.000"},  // the sign of zero is kept
      {1.23456789123, 15, 8, "1.23456789123E0"},
  };
  for (const auto& c : cases) {
    const auto text = fixed_real(c.value, c.width, c.decimals);
    ASSERT_TRUE(text) << c.value;
    EXPECT_EQ(*text, c.text);
    EXPECT_TRUE(same_bits(read_back(*text, c.decimals), c.value)) << *text;
  }
  // Each of these needs more than eight columns to read back exactly: 135.04123 alone is nine
  // characters. The result must then be empty, not a rounded number.
  for (double v : {135.04123, 1.0 / 3.0, 123456789.0, 4.1234567e25}) {
    EXPECT_FALSE(fixed_real(v, 8, 3)) << v;
  }
}

TEST(FixedReal, AnyF83TextReadsToAValueThatFits) {
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> u(-999.0, 9999.0);
  for (int i = 0; i < 2000; ++i) {
    char typed[16];
    // Odd rounds type plain decimals, even rounds exponents. The range is chosen for eight
    // columns: -999.000 and 9999.000 both fill them exactly.
    std::snprintf(typed, sizeof typed, i % 2 ? "%8.3f" : "%8.1E", u(rng) * (i % 2 ? 1 : 1e21));
    const double v = read_back(typed, 3);
    const auto text = fixed_real(v, 8, 3);
    ASSERT_TRUE(text) << typed;
    EXPECT_TRUE(same_bits(read_back(*text, 3), v)) << typed << " → " << *text;
    // And the scenario's decimal text reads back to the same double.
    double back = 0.0;
    const std::string s = shortest_real(v);
    std::from_chars(s.data(), s.data() + s.size(), back);
    EXPECT_TRUE(same_bits(back, v)) << s;
  }
}

TEST(FixedInt, DigitsThatFitTheWidth) {
  EXPECT_EQ(fixed_int(8, 5).value(), "    8");
  EXPECT_EQ(fixed_int(99999, 5).value(), "99999");
  EXPECT_FALSE(fixed_int(100000, 5));
  // 2^40 has 13 digits, but its low 32 bits are all zero: cut down to a 32-bit int it would become
  // 0 and wrongly fit.
  EXPECT_FALSE(fixed_int(int64_t{1} << 40, 5));
}

TEST(FileSha256, KnownDigests) {
  test_support::ScratchDir dir;
  dir.write("abc", "abc");
  dir.write("empty", "");
  EXPECT_EQ(file_sha256(dir.path("abc").string()).value(),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(file_sha256(dir.path("empty").string()).value(),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_FALSE(file_sha256(dir.path("missing").string()));
}

}  // namespace
}  // namespace velmo
