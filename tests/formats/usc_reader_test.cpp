// USC volume 1 over its table of cases (files made from the layout) and the header
// fields it gives.
#include <gtest/gtest.h>

#include "formats/readers.h"
#include "formats/utc_time.h"
#include "tests/formats/older_text_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

// Uneven times (steps 0.003 to 0.013 s) of a value growing as 100 t.
UscChannel channel(long orientation = 500) {
  // Twelve times from 0 to 0.080 s, so the mean interval is 0.080 / 11 s. Values linear in time
  // make linear interpolation exact, whatever the uneven steps.
  UscChannel c;
  c.times = {0.0, 0.003, 0.010, 0.016, 0.020, 0.033, 0.040, 0.045, 0.050, 0.061, 0.070, 0.080};
  for (const double t : c.times) c.accel.push_back(100.0 * t);
  c.orientation = orientation;
  return c;
}

// Linear interpolation onto the mean interval gives 100 t there, in g (× 0.1).
std::vector<double> expected_g() {
  // The factor 0.1 is the file's scale to g. The last point, k = 11, falls on 0.080 s and gives
  // 0.1 × 100 × 0.080 = 0.8.
  std::vector<double> v;
  for (int k = 0; k < 12; ++k) v.push_back(0.1 * 100.0 * (0.080 / 11.0) * k);
  return v;
}

// Sixteen fields of 5 columns fill the 80 columns kept.
std::string ints_line(const std::vector<long>& v) {
  return int_lines(v, 5, 16).substr(0, 80);
}

std::vector<ReaderCase> cases() {
  const std::string u = usc(channel());
  // Lines: 1-13 text, 14-20 Int (15: Int(17)-Int(32)), 21-27 Real, 28-30 pairs, 31 "/&".
  std::vector<ReaderCase> t;
  t.push_back(read_case("uneven_times_interpolated", u, expected_g(), 1e-9));
  UscChannel left = channel();  // "9 " in columns 73-74, trailing blanks stripped
  left.left_aligned_lengths = true;
  t.push_back(read_case("left_aligned_line_lengths", usc(left), expected_g(), 1e-9));
  const std::string two = u + usc(channel(90)) + "\x1a\r\n";
  t.push_back(refused_case("two_channels", two, " holds 2 channels",
                           "(1 HNZ, 2 HNE); pick one with --channel"));
  t.push_back(read_case("channel_by_code", two, expected_g(), 1e-9, "HNE"));
  t.push_back(refused_case("corrected_file", "CORRECTED ACCELEROGRAM\r\n" + u,
                           "1:", "a USC corrected file; expected an uncorrected (volume 1) one"));
  t.push_back(refused_case("not_usc", with_line(u, 1, "FILE 0"), "1:",
                           "expected line 1 \"... OF UNCORRECTED ACCELEROGRAM DATA OF ...\""));
  t.push_back(refused_case("truncated_pairs", without_line(u, 30),
                           "30:", "time-value value 21 of 24 in columns 1-8, found \"/&\""));
  t.push_back(refused_case("pair_not_a_number", with_line(u, 29, "   0.033  3.3x0"),
                           "29:", "time-value value 12 of 24 in columns 9-15, found \"3.3x0\""));
  t.push_back(refused_case(
      "count_too_small",
      with_line(u, 15, ints_line({0, 0, 0, 0, 0, 1, 17, 94, 1230, 0, 500, 10, 0, 0, 0, 0})),
      "30:", "found values (a wrong count?)"));
  t.push_back(refused_case(
      "bad_orientation",
      with_line(u, 15, ints_line({0, 0, 0, 0, 0, 1, 17, 94, 1230, 0, 900, 12, 0, 0, 0, 0})),
      "15:", "expected the orientation in Int(27)"));
  t.push_back(refused_case("truncated_header", u.substr(0, u.find("    0.0000")),
                           "21:", "file ends; expected 50 Real values (7 lines)"));
  return t;
}

class Usc : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Usc, ReadOrRefuse) {
  check_case(GetParam(), "017m30lw.s0b", [](const auto& file, const auto& text, const auto& ch) {
    return read_usc(file, text, ch);
  });
}

INSTANTIATE_TEST_SUITE_P(Table, Usc, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Usc, HeaderFields) {
  // An azimuth of 200 is 20 from south, so the channel is HN1. The samples' factor to g is given
  // in scale, apart from the unit.
  const RawRecord r = read_usc("u", usc(channel(200)), "");
  EXPECT_EQ(r.format, "usc");
  EXPECT_EQ(r.network + "." + r.station + "." + r.location + "." + r.channel, "LA.0016..HN1");
  EXPECT_EQ(r.unit, "g");
  EXPECT_DOUBLE_EQ(r.scale, 0.1);  // Real(5)
  EXPECT_DOUBLE_EQ(r.dt, 0.080 / 11.0);
  EXPECT_DOUBLE_EQ(*r.azimuth, 200.0);
  EXPECT_DOUBLE_EQ(*r.latitude, 34 + 5 / 60.0 + 22 / 3600.0);
  EXPECT_DOUBLE_EQ(*r.longitude, -(118 + 26 / 60.0 + 5 / 3600.0));  // west, written positive
  EXPECT_EQ(iso8601(*r.start_us), "1994-01-17T12:30:00.000Z");      // the event's minute
  // Must hold before the two notes are indexed.
  ASSERT_EQ(r.notes.size(), 2u);
  EXPECT_EQ(r.notes[0],
            "u: uneven sample times (12 samples in 0.080 s) interpolated linearly to "
            "0.007273 s");
  EXPECT_NE(r.notes[1].find("the event's minute"), std::string::npos);
  EXPECT_EQ(read_usc("u", usc(channel(800)), "").channel, "HN2");
}

TEST(Usc, DetectedAndImported) {
  TempDir dir;
  const ImportedRecord r = import_record(dir.write("017m30lw.s0b", usc(channel())), {});
  EXPECT_EQ(r.samples.size(), 9u);  // 0.080 s on the 0.01 s grid
  // The scale 0.1 times 980.665 cm/s² per g.
  EXPECT_NEAR(r.RHEAD[4], 98.0665, 1e-12);
  // As many as the reader's notes on this file: the interpolation and the start time known only to
  // the minute.
  EXPECT_EQ(r.warnings.size(), 2u);
  // A corrected file is still recognised as usc, so it reaches the USC reader, whose refusal says
  // what is wrong with it.
  EXPECT_EQ(detect_format("CORRECTED ACCELEROGRAM\r\n" + usc(channel())), "usc");
}

// Line 1 "FILE     0 OF UNCORRECTED ACCELEROGRAM DATA OF VOLUME I:", the line lengths
// of text lines 2-13 one or two digits left-aligned, CR LF: found by --format auto.
TEST(Usc, LeftAlignedLengthsDetected) {
  TempDir dir;
  UscChannel c = channel();
  c.left_aligned_lengths = true;
  const std::string text = usc(c);
  ASSERT_EQ(text.substr(0, text.find('\r')).find("FILE     0 OF"), 0u);
  EXPECT_NE(text.find("COMP  UP" + std::string(64, ' ') + "8\r\n"), std::string::npos);
  const ImportedRecord r = import_record(dir.write("017m30lw.s0b", text), {});
  EXPECT_EQ(r.samples.size(), 9u);
  // Not a number there: not USC.
  std::string damaged = text;
  damaged.replace(damaged.find("COMP  UP") + 72, 1, "x");
  EXPECT_EQ(detect_format(damaged), "");
}

}  // namespace
}  // namespace velmo
