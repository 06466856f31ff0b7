// GeoNet V1A/V2A over their table of cases (files made from the layout) and the
// header fields they give.
#include <gtest/gtest.h>

#include "formats/readers.h"
#include "formats/utc_time.h"
#include "tests/formats/older_text_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

std::string first_lines(const std::string& s, int count) {
  std::size_t at = 0;
  for (int k = 0; k < count && at != std::string::npos; ++k) at = s.find('\n', at) + 1;
  return s.substr(0, at);
}

// The defaults give a corrected (V2A) channel at N10E; passing false for corrected gives the V1A
// form.
GeonetChannel channel(std::vector<double> v, bool corrected = true,
                      std::string component = "N10E") {
  GeonetChannel c;
  c.accel = std::move(v);
  c.corrected = corrected;
  c.component = std::move(component);
  return c;
}

// A line of ten 8-column integers.
std::string ints(const std::vector<long>& v) {
  // Give ten values: ten fields of 8 columns fill the 80 characters kept, and nothing after column
  // 80 gets into the replaced line.
  return int_lines(v, 8, 10).substr(0, 80);
}

std::vector<ReaderCase> cases() {
  std::vector<ReaderCase> t;
  // Twelve values take two lines of ten 8-column fields, so a second, partly filled data line is
  // read in these cases too.
  const std::vector<double> a = ramp(12, 3.0);
  const std::string v2 = geonet(channel(a));
  // Lines: 1-16 text, 17-20 Int, 21-26 Real, 27-28 accel, 29-30 veloc, 31-32 displ.
  t.push_back(read_case("v2a_one_channel", v2, scaled(a, 0.1), 1e-12));
  const std::string v1 = geonet(channel(a, false));
  // The trailing control character comes after the last value and must not count as leftover data,
  // which count_too_small below shows is refused.
  t.push_back(read_case("v1a_one_channel_ctrl_z", v1 + "\x1a\r\n", scaled(a, 0.1), 1e-12));
  const std::string three = geonet(channel(a, true, "N28W")) +
                            geonet(channel(ramp(12, 5.0), true, "S62W")) +
                            geonet(channel(ramp(12, 7.0), true, "Up"));
  t.push_back(refused_case("several_channels", three, " holds 3 channels",
                           "(1 BN1, 2 BN2, 3 BNZ); pick one with --channel"));
  // The code picks the third channel and the number 2, counted from 1, the second. The different
  // ramps (7.0 and 5.0) show which one was read.
  t.push_back(read_case("channel_by_code", three, scaled(ramp(12, 7.0), 0.1), 1e-12, "BNZ"));
  t.push_back(read_case("channel_by_number", three, scaled(ramp(12, 5.0), 0.1), 1e-12, "2"));
  t.push_back(refused_case("truncated_header", first_lines(v2, 19),
                           "20:", "file ends; expected 40 Int values (4 lines)"));
  t.push_back(refused_case("real_not_a_number", with_line(v2, 21, "  1.0000  0.0O00"),
                           "21:", "expected Real(2), a number in columns 9-16, found \"0.0O00\""));
  t.push_back(refused_case("value_not_a_number", with_line(v2, 27, "  -3.000  -2,625"),
                           "27:", "acceleration value 2 of 12 in columns 9-16, found \"-2,625\""));
  {
    // Int(34) 11 against the 12 of line 10.
    const std::string bad = with_line(v2, 20, ints({0, 250, 0, 11, 12, 12, 0, 0, 2, 56000}));
    t.push_back(refused_case("wrong_count_in_text", bad,
                             "10:", "expected the count of Int(34), 11, found 12"));
    // Int(34) 13 and no count on line 10: the 13th value is missing.
    const std::string more = with_line(
        with_line(v2, 20, ints({0, 250, 0, 13, 12, 12, 0, 0, 2, 56000})), 10, "text line 10");
    t.push_back(refused_case("count_too_large", more,
                             "28:", "acceleration value 13 of 13 in columns 17-24, found \"\""));
    // V1A with Int(34) 10: the two values left where the end should be.
    const std::string fewer =
        with_line(with_line(v1, 20, ints({0, 0, 0, 10, 0, 0, 0, 0, 2, 56000})), 10, "text line 10");
    t.push_back(refused_case("count_too_small", fewer, "28:", "found values (a wrong count?)"));
  }
  t.push_back(refused_case(
      "wrong_sampling", with_line(v2, 11, "Instrument corrected data at 0.010 sec intervals"),
      "11:", "expected the interval of Real(26), 0.02 s, found 0.01 s"));
  {
    std::string bad = v2;
    bad.replace(bad.find("  0.0050  0.0200"), 16, "  0.0050  0.0000");
    t.push_back(refused_case("no_interval", bad,
                             "23:", "expected this file's sampling interval in Real(26)"));
  }
  t.push_back(refused_case("bad_component", geonet(channel(a, true, "X10Y")),
                           "13:", "expected \"Component\" and a direction"));
  t.push_back(refused_case("not_geonet", "GNS Science\r\n", "1:", "\"GNS Science\" and"));
  return t;
}

class Geonet : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Geonet, ReadOrRefuse) {
  // The V1A cases are read under this .V2A name as well, so the name cannot tell the two kinds
  // apart.
  check_case(GetParam(), "20161113_110300_HSES_20.V2A",
             [](const auto& file, const auto& text, const auto& ch) {
               return read_geonet(file, text, ch);
             });
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Geonet, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Geonet, HeaderFields) {
  // The name "f" tells the reader nothing, so the station and start checked below must come from
  // the text.
  const RawRecord v2 = read_geonet("f", geonet(channel(ramp(4))), "");
  EXPECT_EQ(v2.format, "geonet");
  EXPECT_EQ(v2.network + "." + v2.station + "." + v2.location + "." + v2.channel, "NZ.HSES..BN1");
  EXPECT_EQ(v2.unit, "cm/s2");
  EXPECT_DOUBLE_EQ(v2.scale, 0.1);
  EXPECT_DOUBLE_EQ(v2.dt, 0.02);
  EXPECT_DOUBLE_EQ(*v2.latitude, -42.5233);
  EXPECT_DOUBLE_EQ(*v2.longitude, 172.8306);
  EXPECT_DOUBLE_EQ(*v2.azimuth, 10.0);
  // The V2A starts Int(32) = 250 samples (5 s) before the buffer start.
  EXPECT_EQ(iso8601(*v2.start_us), "2016-11-13T11:02:51.000Z");
  GeonetChannel c = channel(ramp(4), false);
  c.dt = 0.005;
  // The V1A starts at the buffer start itself, 5 s after the V2A above. Its code begins with H,
  // not B, as SEED band codes do for 200 samples per second against 50.
  const RawRecord v1 = read_geonet("f", geonet(c), "");
  EXPECT_EQ(iso8601(*v1.start_us), "2016-11-13T11:02:56.000Z");
  EXPECT_EQ(v1.channel, "HN1");
  // The azimuth is counted from the first letter towards the last: N28W is 360 - 28 = 332, S62W is
  // 180 + 62 = 242, S74E is 180 - 74 = 106. Exact north and east give N and E; of the others,
  // those nearer the north-south line end in 1, the rest in 2. An azimuth of -1 in the table means
  // none is expected.
  for (const auto& [word, azimuth, code] :
       std::vector<std::tuple<std::string, double, std::string>>{{"N28W", 332, "HN1"},
                                                                 {"S62W", 242, "HN2"},
                                                                 {"S20W", 200, "HN1"},
                                                                 {"S74E", 106, "HN2"},
                                                                 {"S90E", 90, "HNE"},
                                                                 {"N00E", 0, "HNN"},
                                                                 {"Down", -1, "HNZ"}}) {
    c.component = word;
    const RawRecord r = read_geonet("f", geonet(c), "");
    EXPECT_EQ(r.channel, code) << word;
    if (azimuth >= 0)
      EXPECT_DOUBLE_EQ(r.azimuth.value_or(-1), azimuth) << word;
    else
      EXPECT_FALSE(r.azimuth) << word;
  }
}

TEST(Geonet, DetectedAndImported) {
  TempDir dir;
  GeonetChannel c = channel(ramp(30, 3.0));
  // The interval of the grid itself, so the samples can be compared one by one with those written.
  c.dt = 0.01;
  const ImportedRecord r = import_record(dir.write("x.V2A", geonet(c)), {});
  ASSERT_EQ(r.samples.size(), 30u);
  for (std::size_t k = 0; k < 30; ++k) EXPECT_NEAR(r.samples[k], 0.1 * c.accel[k], 1e-12);
  EXPECT_DOUBLE_EQ(r.RHEAD[4], 0.1);  // mm/s² to cm/s²
  EXPECT_EQ(r.RHEAD[1], -42.5233);
}

}  // namespace
}  // namespace velmo
