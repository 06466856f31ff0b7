// CSMIP / DMG volumes 1 and 2 over their table of cases (files made from the
// layout) and the header fields they give.
#include <gtest/gtest.h>

#include "formats/readers.h"
#include "formats/utc_time.h"
#include "tests/formats/older_text_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

// The first `count` lines of a text.
std::string first_lines(const std::string& s, int count) {
  std::size_t at = 0;
  for (int k = 0; k < count && at != std::string::npos; ++k) at = s.find('\n', at) + 1;
  return s.substr(0, at);
}

CsmipChannel channel(std::vector<double> accel, long orientation = 360) {
  CsmipChannel c;
  c.accel = std::move(accel);
  c.orientation = orientation;
  return c;
}

std::vector<ReaderCase> cases() {
  std::vector<ReaderCase> t;
  const std::vector<double> a = ramp(12, 3.0);
  const std::string v2 = csmip_v2(channel(a));
  // Lines: 1-25 text, 26-32 Int, 33-45 Real, 46 accel header, 47-48 values.
  t.push_back(read_case("v2_normal", v2, a));
  t.push_back(read_case("v2_mixed_line_ends_ctrl_z_and_blanks",
                        with_line(v2, 3, "x") + "\x1a\x1a\r\n\r\n\r\n", a));
  {
    CsmipChannel c = channel({-123.45678, 456.5, -289.125, 1.0, 2.0});
    c.format = "(8f10.5)";
    c.value_format = "%10.5f";  // fields touch: "-123.45678"
    t.push_back(read_case("v2_touching_fields", csmip_v2(c), c.accel));
  }
  // Old files: upper-case data header lines without a format (8 fields of 10).
  t.push_back(read_case(
      "v2_old_data_header",
      with_line(v2, 46,
                "    12 POINTS OF ACCEL DATA EQUALLY SPACED AT  .020 SEC.  (UNITS: CM/SEC/SEC)"),
      a));
  t.push_back(refused_case("v2_truncated_header", first_lines(v2, 40),
                           "41:", "file ends; expected 100 Real values (13 lines)"));
  t.push_back(refused_case(
      "v2_int_not_a_number",
      with_line(v2, 27, " -999  abc -999 -999 -999 -999 -999 -999 -999 -999 -999 -999"),
      "27:", "expected Int(18), a number in columns 6-10, found \"abc\""));
  auto accel_header = [](int n) {
    return "    " + std::to_string(n) +
           " points of accel data equally spaced at  0.020 sec, in cm/sec2. (8f10.6)";
  };
  t.push_back(refused_case("v2_count_too_large", with_line(v2, 46, accel_header(13)),
                           "48:", "acceleration value 13 of 13 in columns 41-50, found \"\""));
  t.push_back(refused_case("v2_count_too_small", with_line(v2, 46, accel_header(11)),
                           "48:", "the line holds more values (a wrong count?)"));
  t.push_back(
      refused_case("v2_value_not_a_number", with_line(v2, 47, " -1.000000  0.0x0000"),
                   "47:", "acceleration value 2 of 12 in columns 11-20, found \"0.0x0000\""));
  {
    CsmipChannel c = channel(a);
    c.dt = 0.01;  // Real(61) 0.01 s, the data header line's 0.020 s
    const std::string bad = with_line(csmip_v2(c), 46, accel_header(12));
    t.push_back(refused_case("v2_wrong_sampling", bad, "46:",
                             "expected the interval of Real(61), 0.01 s, found 0.02 s"));
  }
  {
    std::string bad = v2;
    bad.replace(bad.find("    0.0200"), 10, " -999.0000");
    t.push_back(refused_case("v2_no_sampling_interval", bad,
                             "40:", "expected the sampling interval (s) in Real(61)"));
  }
  t.push_back(refused_case("v2_no_end_line", first_lines(v2, static_cast<int>(46 + 3 * 3 - 1)),
                           "55:", "expected the line \"/&\" ending the channel"));
  t.push_back(refused_case("v2_wrong_orientation", csmip_v2(channel(a, 777)),
                           "27:", "orientation code in Int(27)"));
  t.push_back(refused_case("v2_unknown_zone",
                           with_line(v2, 5, "Start time:  3/29/14, 04:09:34.0 EST"),
                           "5:", "time zone UTC, GMT, PDT or PST"));
  t.push_back(refused_case("v2_no_station_code", with_line(v2, 6, "Station No."),
                           "6:", "station code in columns 13-17"));
  t.push_back(refused_case("v3_spectra", "Response and Fourier amplitude spectra\r\n",
                           "1:", "volume 3 file holds spectra"));

  // Three channels of one station; the velocity and displacement blocks are passed.
  const std::string three = csmip_v2(channel(a, 360), 1) + csmip_v2(channel(ramp(10, 5.0), 90), 2) +
                            csmip_v2(channel(ramp(9, 7.0), 500), 3);
  t.push_back(refused_case("several_channels", three, " holds 3 channels",
                           "(1 BNN, 2 BNE, 3 BNZ); pick one with --channel"));
  t.push_back(read_case("channel_by_number", three, ramp(10, 5.0), 0.0, "2"));
  t.push_back(read_case("channel_by_code", three, ramp(9, 7.0), 0.0, "BNZ"));
  t.push_back(refused_case("no_such_channel", three, " no channel \"HNZ\"",
                           "(it holds 1 BNN, 2 BNE, 3 BNZ)", "HNZ"));

  // Volume 1: digital (g, 8F9.6) and film (pairs in g/10, 10F7.3).
  CsmipChannel d = channel(ramp(12, 0.01));
  d.dt = 0.005;
  const std::string v1 = csmip_v1(d);
  // Lines: 1-13 text, 14-20 Int, 21-27 Real, 28 data header, 29-30 values, 31 "/&".
  t.push_back(read_case("v1_digital", v1, d.accel, 1e-15));
  // A digital record under the film layout's data header: single values, 8 of 9.
  t.push_back(read_case(
      "v1_digital_film_header",
      with_line(v1, 28, "   12 POINTS OF ACCEL DATA EQUALLY SPACED AT .005 SEC.  (UNITS: G)"),
      d.accel, 1e-15));
  t.push_back(refused_case("v1_digital_wrong_count", with_line(v1, 14 + 2, "   13"), "16:",
                           "expected Int(33) to give the count of the data header, 12, found 13"));
  CsmipChannel f = channel(ramp(12, 0.8));
  f.film = true;
  const std::string film = csmip_v1(f);
  // Lines: 28-30 the 12 pairs, 31 "/&".
  t.push_back(read_case("v1_film_even", film, scaled(f.accel, 0.1), 1e-15));
  t.push_back(refused_case("v1_film_not_a_number", with_line(film, 29, "  0.100  1.2x0"),
                           "29:", "time-value value 12 of 24 in columns 8-14, found \"1.2x0\""));
  t.push_back(refused_case("v1_film_truncated", first_lines(film, 29),
                           "30:", "file ends; expected 24 time-value values"));
  // Uneven times (0, 0.004, 0.010, ...) of a value growing as 100 t: linear
  // interpolation onto the mean interval gives 100 t exactly.
  {
    CsmipChannel u = channel({});
    u.film = true;
    const std::vector<double> times = {0.0, 0.004, 0.010, 0.014, 0.020, 0.022, 0.030};
    for (double x : times) u.accel.push_back(100.0 * x);
    std::vector<double> expected;
    for (int k = 0; k < 7; ++k) expected.push_back(0.1 * 100.0 * 0.005 * k);
    t.push_back(read_case("v1_film_uneven", csmip_v1(u, times), expected, 1e-12));
    std::vector<double> back = times;
    back[3] = 0.008;
    t.push_back(refused_case("v1_film_times_go_back", csmip_v1(u, back),
                             "29:", "expected increasing times"));
  }
  return t;
}

class Csmip : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Csmip, ReadOrRefuse) {
  check_case(GetParam(), "CE14403.V2", [](const auto& file, const auto& text, const auto& ch) {
    return read_csmip(file, text, ch);
  });
}

INSTANTIATE_TEST_SUITE_P(Table, Csmip, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Csmip, HeaderFields) {
  CsmipChannel c = channel(ramp(8), 90);
  c.station = "Station No. 14403    33.93N,  118.26W      SMA-1  S/N 3492";
  const RawRecord r = read_csmip("f", csmip_v2(c), "");
  EXPECT_EQ(r.format, "csmip");
  EXPECT_EQ(r.network + "." + r.station + "." + r.location + "." + r.channel, "CE.14403..BNE");
  EXPECT_EQ(r.unit, "cm/s2");
  EXPECT_DOUBLE_EQ(r.dt, 0.02);
  EXPECT_DOUBLE_EQ(*r.latitude, 33.929);  // Real(29), finer than line 6
  EXPECT_DOUBLE_EQ(*r.longitude, -118.26);
  EXPECT_DOUBLE_EQ(*r.azimuth, 90.0);
  EXPECT_EQ(iso8601(*r.start_us), "2014-03-29T04:09:34.000Z");

  // A record id with its network, an old trigger-time line in PDT, 200 samples/s.
  c = channel(ramp(8), 1200);
  c.id = "15481673.CI.WLT.--.HN";
  c.time = "TRIGGER TIME: 08/17/94, 08:05:37.4 PDT";
  c.station = "Station Id. WLT     34.009N, 117.951W            s/n 4310";
  c.dt = 0.005;
  const RawRecord w = read_csmip("f", csmip_v2(c), "");
  EXPECT_EQ(w.network + "." + w.station + "." + w.channel, "CI.WLT.HN2");
  EXPECT_FALSE(w.azimuth);
  EXPECT_EQ(iso8601(*w.start_us), "1994-08-17T15:05:37.400Z");  // PDT + 7 h

  // Orientations: 360 is north, 500 up, 30 nearer north-south, 120 nearer east-west.
  for (const auto& [code, expected] : std::vector<std::pair<long, std::string>>{
           {360, "HNN"}, {500, "HNZ"}, {600, "HNZ"}, {30, "HN1"}, {120, "HN2"}, {1100, "HN1"}}) {
    c.orientation = code;
    EXPECT_EQ(read_csmip("f", csmip_v2(c), "").channel, expected) << code;
  }

  // Volume 1 film: g/10 values turned into g (the factor kept), no time on line 4.
  CsmipChannel f = channel(ramp(4, 0.8));
  f.film = true;
  f.time = "TRIGGER TIME: not recorded";
  const RawRecord v1 = read_csmip("NEWPORT.RAW", csmip_v1(f), "");
  EXPECT_EQ(v1.unit, "g");
  EXPECT_DOUBLE_EQ(v1.scale, 0.1);
  EXPECT_FALSE(v1.start_us);
  ASSERT_EQ(v1.notes.size(), 1u);
  EXPECT_EQ(v1.notes[0], "NEWPORT.RAW:4: no start time in the file");
}

// The whole import: detected without a --format, the V2's cm/s² taken as they are
// and put onto 0.01 s; the V1 pairs' uneven times said in a warning.
TEST(Csmip, ImportedFromAutoDetection) {
  TempDir dir;
  CsmipChannel c = channel(ramp(40, 3.0));
  c.dt = 0.01;
  const ImportedRecord r = import_record(dir.write("CE89146.V2", csmip_v2(c)), {});
  EXPECT_EQ(r.samples, c.accel);
  EXPECT_EQ(r.IHEAD[1], 2014);
  EXPECT_EQ(r.RHEAD[4], 0.0);  // taken as they are
  EXPECT_EQ(r.title.substr(0, 40), "CE.14403..HNN 2014-03-29T04:09:34.000Z c");

  CsmipChannel u = channel({0.0, 1.0, 2.0, 3.0});
  u.film = true;
  const ImportedRecord f =
      import_record(dir.write("LA116TH.RAW", csmip_v1(u, {0.0, 0.004, 0.010, 0.015})), {});
  ASSERT_EQ(f.warnings.size(), 1u);
  EXPECT_NE(f.warnings[0].find("uneven sample times (4 samples in 0.015 s) interpolated"),
            std::string::npos);
  EXPECT_NEAR(f.RHEAD[4], 98.0665, 1e-12);  // g/10
}

}  // namespace
}  // namespace velmo
