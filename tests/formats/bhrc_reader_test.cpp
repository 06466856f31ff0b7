// BHRC over its table of cases (files made from the layout) and the header fields
// it gives.
#include <gtest/gtest.h>

#include "formats/readers.h"
#include "tests/formats/older_text_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

// Sets the samples and the component letter; the other fields keep the defaults of BhrcChannel,
// which a test can change before the text is made.
BhrcChannel channel(std::vector<double> v, char component = 'L') {
  BhrcChannel c;
  c.accel = std::move(v);
  c.component = component;
  return c;
}

std::vector<ReaderCase> cases() {
  const std::vector<double> a = ramp(12, 0.8);
  const std::string b = bhrc(channel(a));
  // Lines: 1-13 text, 14-27 headers, 28-29 values, 30 "/&".
  std::vector<ReaderCase> t;
  // The file's values are in tenths of g, so the expected ones are a tenth of what was written.
  // With a single channel none has to be named.
  t.push_back(read_case("one_channel", b, scaled(a, 0.1), 1e-15));
  const std::string three = bhrc(channel(a, 'L')) + bhrc(channel(ramp(12, 1.6), 'V')) +
                            bhrc(channel(ramp(12, 2.4), 'T')) + "\r\n";
  t.push_back(refused_case("three_channels", three, " holds 3 channels",
                           "(1 HN1, 2 HNZ, 3 HN2); pick one with --channel"));
  // The number counts channels in file order, so 3 is the T component, made with 2.4, and not the
  // V component in second place.
  t.push_back(read_case("channel_by_number", three, scaled(ramp(12, 2.4), 0.1), 1e-15, "3"));
  t.push_back(refused_case("not_bhrc", with_line(b, 7, "CHANNEL L1"),
                           "1:", "expected line 1 \"* VOL...\" and line 7 \"COMP ...\""));
  t.push_back(refused_case("truncated_header", b.substr(0, b.find("    1.23")),
                           "27:", "file ends; expected the 13 text lines and 14 header lines"));
  t.push_back(refused_case("wrong_count",
                           with_line(b, 11, "NO. OF POINTS =     13      DURATION =   0.065"),
                           "29:", "data value 13 of 13 in columns 27-39, found \"\""));
  // A count below the real one must not drop samples silently: after value 11 the line still holds
  // value 12, and that is refused.
  t.push_back(refused_case("count_too_small",
                           with_line(b, 11, "NO. OF POINTS =     11      DURATION =   0.055"),
                           "29:", "the line holds more values (a wrong count?)"));
  // The second value has a letter O among its digits. The line is also short of values, but
  // reading goes in order and stops at value 2 first.
  t.push_back(refused_case("value_not_a_number", with_line(b, 28, " -8.000000E-1 -7.0O0000E-1"),
                           "28:", "data value 2 of 12 in columns 14-26, found \"-7.0O0000E-1\""));
  t.push_back(refused_case("no_end_line", without_line(b, 30),
                           "30:", "file ends; expected the line \"/&\" ending the channel"));
  // The interval is the duration divided by the count, so a duration of 0 would give an interval
  // of 0.
  t.push_back(refused_case("wrong_sampling",
                           with_line(b, 11, "NO. OF POINTS =     12      DURATION =   0.000"),
                           "11:", "expected \"NO. OF POINTS = N  DURATION = S\""));
  // The factor 0.1 holds only for G/10, so a file stating other units is refused instead of being
  // scaled wrongly.
  t.push_back(refused_case("not_g_tenths", with_line(b, 12, "UNITS ARE SECONDS AND CM/S2"),
                           "12:", "expected \"UNITS ARE SECONDS AND G/10\""));
  t.push_back(refused_case("no_coordinates",
                           with_line(b, 8, "Ahar                      Station   Altitude 1360m"),
                           "8:", "expected the station's coordinates"));
  t.push_back(refused_case("bad_component", bhrc(channel(a, 'X')),
                           "7:", "expected \"COMP L\", \"COMP V\" or \"COMP T\""));
  return t;
}

class Bhrc : public ::testing::TestWithParam<ReaderCase> {};

// The reader is called directly, so these cases do not depend on the format being recognised; the
// last test in the file covers that.
TEST_P(Bhrc, ReadOrRefuse) {
  check_case(GetParam(), "5520-1.V1", [](const auto& file, const auto& text, const auto& ch) {
    return read_bhrc(file, text, ch);
  });
}

INSTANTIATE_TEST_SUITE_P(Table, Bhrc, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Bhrc, HeaderFields) {
  const RawRecord r = read_bhrc("5520-1.V1", bhrc(channel(ramp(8), 'T')), "");
  EXPECT_EQ(r.format, "bhrc");
  EXPECT_EQ(r.network + "." + r.station + "." + r.location + "." + r.channel, "I1.Ahar..HN2");
  EXPECT_EQ(r.unit, "g");
  // The factor is carried beside the unit: a value times 0.1 is in g.
  EXPECT_DOUBLE_EQ(r.scale, 0.1);
  EXPECT_DOUBLE_EQ(r.dt, 0.005);  // duration / count
  EXPECT_DOUBLE_EQ(*r.latitude, 38.474);
  EXPECT_DOUBLE_EQ(*r.longitude, 47.059);
  EXPECT_DOUBLE_EQ(*r.elevation, 1360.0);
  EXPECT_DOUBLE_EQ(*r.azimuth, 82.0);
  EXPECT_FALSE(r.start_us);
  // Stops the test if the note is absent, since the next line reads the first element.
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_NE(r.notes[0].find("no start time"), std::string::npos);
  // The two horizontal components are at right angles: 352 + 90 = 442, which is 82 after taking
  // off a full turn, the azimuth checked above for T.
  EXPECT_DOUBLE_EQ(*read_bhrc("f", bhrc(channel(ramp(8), 'L')), "").azimuth, 352.0);
  EXPECT_EQ(read_bhrc("f", bhrc(channel(ramp(8), 'V')), "").channel, "HNZ");
}

TEST(Bhrc, DetectedAndImported) {
  TempDir dir;
  BhrcChannel c = channel(ramp(30, 0.8), 'V');
  // Must be set before bhrc(c) makes the text. The samples stay in c, because the comparison below
  // reads them again.
  c.dt = 0.01;
  const ImportedRecord r = import_record(dir.write("5520-1.V1", bhrc(c)), {});
  ASSERT_EQ(r.samples.size(), 30u);
  // Imported samples are in gal: 0.1 g per file unit times 980.665 gal per g is 98.0665.
  for (std::size_t k = 0; k < 30; ++k) EXPECT_NEAR(r.samples[k], 98.0665 * c.accel[k], 1e-9);
  EXPECT_EQ(r.IHEAD[1], 0);  // no start time
  EXPECT_EQ(r.warnings.size(), 1u);
}

}  // namespace
}  // namespace velmo
