#include "source/thousandths.h"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <random>

#include "batch/uniform_draw.h"
#include "records/fields.h"

namespace velmo {
namespace {

// The text written into a scenario, the fixed-column field the run writes from
// the double read back, and that field read again: all the same double.
TEST(Thousandths, TextFitsTheFieldAndReadsBackToTheSameDouble) {
  const std::int64_t cases[] = {0,     1,       -1,      2800,          3000, 135045, -122345,
                                35009, 9999999, -999999, 12345678 / 10, 999,  -1500};
  for (std::int64_t k : cases) {
    SCOPED_TRACE(k);
    const std::string text = thousandths_text(k);
    ASSERT_NE(text.find('.'), std::string::npos) << text;
    const double toml_value = toml::parse("v = " + text)["v"].value<double>().value();
    EXPECT_EQ(toml_value, from_thousandths(k));
    ASSERT_TRUE(fits_f8_3(k));
    std::string field;
    format_real_field(toml_value, 8, 3, field);
    ASSERT_EQ(field.size(), 8u);
    EXPECT_EQ(field.find('*'), std::string::npos) << field;
    double back = 0;
    ASSERT_TRUE(parse_real_field(field, 3, back));
    EXPECT_EQ(back, toml_value) << field;
  }
  EXPECT_FALSE(fits_f8_3(10000000));  // 10000.000: nine columns
  EXPECT_FALSE(fits_f8_3(-1000000));  // -1000.000
  EXPECT_EQ(thousandths_text(2800), "2.8");
  EXPECT_EQ(thousandths_text(-1500), "-1.5");
  EXPECT_EQ(thousandths_text(-5), "-0.005");
  EXPECT_EQ(to_thousandths(2.8005), 2801);
}

TEST(UniformDraw, CoversTheRangeEvenlyAndRepeatsForASeed) {
  UniformDraw a(7), b(7), c(8);
  int counts[7] = {};
  bool differs = false;
  for (int i = 0; i < 7000; ++i) {
    const std::int64_t x = a.integer(-3, 3);
    ASSERT_GE(x, -3);
    ASSERT_LE(x, 3);
    ++counts[x + 3];
    EXPECT_EQ(b.integer(-3, 3), x);
    differs |= c.integer(-3, 3) != x;
  }
  EXPECT_TRUE(differs);
  for (int n : counts) EXPECT_NEAR(n, 1000, 150);
  EXPECT_EQ(a.integer(5, 5), 5);
}

// The mapping is ours and the engine's sequence is fixed by the standard, so
// these values hold on every machine: the promise that a seed gives the same files.
TEST(UniformDraw, SequenceOfASeedIsThatOfTheStandardEngine) {
  std::mt19937_64 engine(42);
  UniformDraw draw(42);
  for (int i = 0; i < 5; ++i) {
    const std::uint64_t x = engine();
    const std::uint64_t n = 1000001;  // [0, 1000000]: the first output is accepted unless huge
    ASSERT_LT(x, UINT64_MAX - UINT64_MAX % n);
    EXPECT_EQ(draw.integer(0, 1000000), static_cast<std::int64_t>(x % n));
  }
  std::mt19937_64 tenk;
  tenk.discard(9999);
  EXPECT_EQ(tenk(), 9981545732273789042ull);  // the standard's check value
}

}  // namespace
}  // namespace velmo
