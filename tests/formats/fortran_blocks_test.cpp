// The fixed-column fields of the older text formats: formats, touching fields,
// Fortran's number forms, header blocks, coordinates, compass words, channel
// codes, uneven times and the choice of a channel.
#include "formats/fortran_blocks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "formats/import_record.h"

namespace velmo {
namespace {

// Checks the fixed-column helpers from the bottom up: a format string becomes a layout, a layout
// cuts a line into fields, a field becomes a number, and a HeaderBlock does the last two steps
// over several lines. The later tests cover what is made of such values: coordinates, directions,
// channel codes, years, evenly spaced samples and one channel out of several. Each test builds its
// input in memory and shares nothing with the others, so their order does not matter.
TEST(FortranBlocks, LineFormats) {
  struct Case {
    const char* text;
    bool ok;
    std::size_t per_line, width;
  };
  // Accepted are either case, blanks inside the parentheses and a missing repeat count, which
  // means 1. Refused are missing parentheses, an unknown letter, a count of zero, decimals that
  // are not digits, and prose in parentheses.
  for (const Case& c : std::vector<Case>{{"(8f10.6)", true, 8, 10},
                                         {"( 5E15.7 )", true, 5, 15},
                                         {"(10I8)", true, 10, 8},
                                         {"(I5)", true, 1, 5},
                                         {"8f10.6", false, 0, 0},
                                         {"(8x10)", false, 0, 0},
                                         {"(0F10)", false, 0, 0},
                                         {"(8F10.x)", false, 0, 0},
                                         {"(UNITS: G)", false, 0, 0}}) {
    FieldLayout f;
    EXPECT_EQ(parse_line_format(c.text, f), c.ok) << c.text;
    // The layout is compared for accepted formats alone; what a refused one leaves in it is not
    // laid down.
    if (c.ok) {
      EXPECT_EQ(f.per_line, c.per_line) << c.text;
      EXPECT_EQ(f.width, c.width) << c.text;
    }
  }
}

TEST(FortranBlocks, FieldsAreCutAtTheirWidth) {
  // " 1.5057E+0-2.2223E+0": two fields of 10 that touch.
  const FieldLayout ten{2, 10};
  double a = 0, b = 0;
  ASSERT_TRUE(parse_fortran_real(fixed_field(" 1.5057E+0-2.2223E+0", ten, 0), a));
  ASSERT_TRUE(parse_fortran_real(fixed_field(" 1.5057E+0-2.2223E+0", ten, 1), b));
  // Exact comparison: the parsed value has to be the same double that the compiler makes of the
  // literal.
  EXPECT_EQ(a, 1.5057);
  EXPECT_EQ(b, -2.2223);
  EXPECT_EQ(fixed_field("short", ten, 1), "");  // beyond the line's end
  // The third number is the width of the first field: columns 1-8, then 9-15 and 16-22.
  const FieldLayout pairs{10, 7, 8};            // the first field wider
  EXPECT_EQ(fixed_field("   0.003  1.234  0.010", pairs, 0), "   0.003");
  EXPECT_EQ(fixed_field("   0.003  1.234  0.010", pairs, 2), "  0.010");
  // Forms that Fortran writes: no zero before the point, and D as the exponent letter, so 1.5D+02
  // is 150.
  for (const auto& [text, value] : std::vector<std::pair<const char*, double>>{
           {".0108814", 0.0108814}, {"-.000010", -1e-5}, {" 1.5E+0", 1.5}, {"1.5D+02", 150.0}}) {
    double v = 0;
    EXPECT_TRUE(parse_fortran_real(text, v)) << text;
    EXPECT_EQ(v, value) << text;
  }
  double v = 0;
  // A blank field is no number here, not zero; HeaderBlock below turns it into NaN.
  EXPECT_FALSE(parse_fortran_real("    ", v));
  EXPECT_FALSE(parse_fortran_real("1.2.3", v));
}

TEST(FortranBlocks, HeaderBlockWithBlankAndMissingFields) {
  // 6 values, 4 a line in fields of 5: a blank field and a short last line.
  const TextLines t("h", "   12     -999\n  3.5\nnext\n");
  const HeaderBlock b(t, 1, 6, FieldLayout{4, 5}, "Int");
  EXPECT_EQ(b.end(), 3u);
  // Values are numbered from 1. at() gives NaN for a blank or absent field, while get() gives no
  // value for those and for the marker passed to it.
  EXPECT_EQ(b.at(1), 12.0);
  EXPECT_TRUE(std::isnan(b.at(2)));
  EXPECT_FALSE(b.get(2, -999.0));
  EXPECT_FALSE(b.get(3, -999.0));  // the format's "none"
  EXPECT_EQ(b.get(5, -999.0).value_or(0), 3.5);
  EXPECT_TRUE(std::isnan(b.at(6)));
  EXPECT_EQ(b.line_of(5), 2u);
  try {
    HeaderBlock(TextLines("h", "   12  1x3\n"), 1, 2, FieldLayout{4, 5}, "Int");
    FAIL();
  } catch (const FormatError& e) {
    // The message carries the file name, the line, the value's number and its columns; the field
    // is quoted without its leading blanks.
    EXPECT_STREQ(e.what(), "h:1: expected Int(2), a number in columns 6-10, found \"1x3\"");
  }
}

TEST(FortranBlocks, CoordinatesCompassWordsAndCodes) {
  // The flag is true for a latitude. South and west come out negative, so a sign next to the
  // letter is refused, as is a latitude above 90.
  EXPECT_EQ(parse_hemisphere("33.929N", true).value_or(0), 33.929);
  EXPECT_EQ(parse_hemisphere(" 118.260W", false).value_or(0), -118.26);
  EXPECT_EQ(parse_hemisphere("17.643S", true).value_or(0), -17.643);
  EXPECT_FALSE(parse_hemisphere("118.260N", false));  // a latitude's letter
  EXPECT_FALSE(parse_hemisphere("95.0N", true));
  EXPECT_FALSE(parse_hemisphere("-33.9N", true));
  // The angle is turned from north or south towards the last letter: N28W is 360 - 28 = 332, S62W
  // is 180 + 62 = 242, S74E is 180 - 74 = 106.
  for (const auto& [word, azimuth] : std::vector<std::pair<const char*, double>>{{"N28W", 332},
                                                                                 {"S62W", 242},
                                                                                 {"S20W", 200},
                                                                                 {"S74E", 106},
                                                                                 {"N10E", 10},
                                                                                 {"S90E", 90},
                                                                                 {"N00E", 0},
                                                                                 {"N90W", 270}}) {
    const auto d = parse_compass(word);
    ASSERT_TRUE(d) << word;
    EXPECT_FALSE(d->vertical) << word;
    EXPECT_EQ(d->azimuth, azimuth) << word;
  }
  EXPECT_TRUE(parse_compass("Up")->vertical);
  EXPECT_TRUE(parse_compass("V")->vertical);
  EXPECT_FALSE(parse_compass("N95E"));
  EXPECT_FALSE(parse_compass("X10Y"));
  // The arguments are the sampling rate, the vertical flag, the azimuth and a digit to use when no
  // azimuth is known. Due north and east give N and E, other directions 1 or 2 by the nearer axis;
  // rates of 80 and up give H here, 50 and below B.
  EXPECT_EQ(channel_code(200, false, 360.0), "HNN");
  EXPECT_EQ(channel_code(100, false, 90.0), "HNE");
  EXPECT_EQ(channel_code(80, false, 10.0), "HN1");
  EXPECT_EQ(channel_code(50, false, 100.0), "BN2");
  EXPECT_EQ(channel_code(50, false, 315.0), "BN1");  // 45° from north: nearer north-south
  EXPECT_EQ(channel_code(10, true, std::nullopt), "BNZ");
  EXPECT_EQ(channel_code(100, false, std::nullopt, '2'), "HN2");
  // Two-digit years get their century, and a four-digit year passes through.
  EXPECT_EQ(full_year(94), 1994);
  EXPECT_EQ(full_year(14), 2014);
  EXPECT_EQ(full_year(2014), 2014);
}

TEST(FortranBlocks, UnevenTimesOntoTheirMeanInterval) {
  RawRecord even;
  // All steps equal the mean, so the samples stay as they are and no note is added.
  ASSERT_TRUE(even_from_pairs("f", {0.0, 0.005, 0.010, 0.015}, {1, 2, 3, 4}, even));
  EXPECT_EQ(even.samples, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_NEAR(even.dt, 0.005, 1e-15);
  EXPECT_TRUE(even.notes.empty());
  // A value that is a broken line in time: interpolated, not shifted.
  RawRecord uneven;
  // The mean interval is 0.020 / 4 = 0.005 s. At 0.005 the line runs from 2 to 2, and at 0.015
  // from 4 to 4, which gives the values expected below.
  ASSERT_TRUE(even_from_pairs("f", {0.0, 0.002, 0.010, 0.012, 0.020}, {0, 2, 2, 4, 4}, uneven));
  EXPECT_NEAR(uneven.dt, 0.005, 1e-15);
  const std::vector<double> expected = {0, 2, 2, 4, 4};  // at 0, 0.005, 0.010, 0.015, 0.020
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_NEAR(uneven.samples[k], expected[k], 1e-12) << k;
  ASSERT_EQ(uneven.notes.size(), 1u);
  EXPECT_EQ(uneven.notes[0],
            "f: uneven sample times (5 samples in 0.020 s) interpolated linearly to 0.005000 s");
  RawRecord bad;
  // A repeated time is refused, and so is a single sample, which has no interval.
  EXPECT_FALSE(even_from_pairs("f", {0.0, 0.01, 0.01}, {1, 2, 3}, bad));
  EXPECT_FALSE(even_from_pairs("f", {0.0}, {1}, bad));
}

TEST(FortranBlocks, PickChannel) {
  std::vector<RawRecord> c(3);
  c[0].channel = "HN1", c[1].channel = "HN1", c[2].channel = "HNZ";
  // Each channel's one sample is its index, so the result shows which one was picked. Number "2"
  // counts from 1 and means index 1.
  for (std::size_t k = 0; k < 3; ++k) c[k].samples = {static_cast<double>(k)};
  EXPECT_EQ(pick_channel("f", c, "2").samples[0], 1.0);
  EXPECT_EQ(pick_channel("f", c, "HNZ").samples[0], 2.0);
  for (const auto& [wanted, message] : std::vector<std::pair<std::string, std::string>>{
           {"", "f: holds 3 channels (1 HN1, 2 HN1, 3 HNZ); pick one with --channel"},
           {"HN1", "f: several channels are HN1 (1 HN1, 2 HN1, 3 HNZ); pick one by its number"},
           {"4", "f: no channel \"4\" (it holds 1 HN1, 2 HN1, 3 HNZ)"}}) {
    try {
      pick_channel("f", c, wanted);
      // ADD_FAILURE, unlike FAIL, lets the remaining rows run.
      ADD_FAILURE() << wanted;
    } catch (const FormatError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(message)) << e.what();
    }
  }
}

}  // namespace
}  // namespace velmo
