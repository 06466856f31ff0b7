// Taiwan CWA over its table of cases (files made from the layout) and the header
// fields it gives.
#include <gtest/gtest.h>

#include "formats/readers.h"
#include "formats/utc_time.h"
#include "tests/formats/older_text_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

std::vector<ReaderCase> cases() {
  // The three scales keep the components distinct, so a reader that returned the wrong column
  // would fail the value comparison.
  const std::vector<double> u = ramp(12, 0.8), n = ramp(12, 1.6), e = ramp(12, 2.4);
  const std::string c = cwa(u, n, e);
  // Lines: 1-22 header, 23-34 rows.
  std::vector<ReaderCase> t;
  t.push_back(read_case("vertical", c, u, 1e-12, "1"));
  t.push_back(read_case("north_by_code", c, n, 1e-12, "BNN"));
  t.push_back(read_case("east_ctrl_z_end", c + "\x1a\r\n", e, 1e-12, "3"));
  t.push_back(refused_case("three_channels", c, " holds 3 channels",
                           "(1 BNZ, 2 BNN, 3 BNE); pick one with --channel"));
  t.push_back(refused_case("not_cwa", with_line(c, 1, "#Earthquake"),
                           "1:", "expected the line \"#Earthquake Information\""));
  t.push_back(refused_case("missing_rate", without_line(c, 16),
                           "21:", "expected the header line \"#SampleRate(Hz): ...\"", "1"));
  t.push_back(refused_case("rate_not_a_number", with_line(c, 16, "#SampleRate(Hz): fifty"),
                           "16:", "expected a number for #SampleRate(Hz), found \"fifty\"", "1"));
  t.push_back(refused_case("value_not_a_number",
                           with_line(c, 25, "     0.040    -0.600    -1.x00    -1.800"),
                           "25:", "expected a value in columns 21-30, found \"-1.x00\"", "1"));
  t.push_back(refused_case(
      "wrong_sampling", with_line(c, 16, "#SampleRate(Hz): 100"),
      "24:", "expected the time 0.01 s (#SampleRate(Hz) 100), found 0.02", "1"));
  t.push_back(refused_case(
      "wrong_count", with_line(c, 15, "#RecordLength(sec): 0.30"),
      "34:", "expected 15 rows (#RecordLength(sec) x #SampleRate(Hz)), found 12", "1"));
  t.push_back(refused_case("truncated_row", with_line(c, 26, "     0.060    -0.500"),
                           "26:", "expected a value in columns 21-30, found \"\"", "1"));
  // A space stands where the layout has a dash between date and time.
  t.push_back(refused_case("bad_start_time",
                           with_line(c, 14, "#StartTime(GMT+08): 2018/02/06 23:50:29"),
                           "14:", "expected a start time YYYY/MM/DD-HH:MM:SS.SSS", "1"));
  return t;
}

class Cwa : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Cwa, ReadOrRefuse) {
  check_case(GetParam(), "1-EAS.dat", [](const auto& file, const auto& text, const auto& ch) {
    return read_cwa(file, text, ch);
  });
}

// The names become parts of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Cwa, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Cwa, HeaderFields) {
  const std::vector<double> v = ramp(20);
  const RawRecord r = read_cwa("f", cwa(v, v, v, 100.0), "3");
  EXPECT_EQ(r.format, "cwa");
  EXPECT_EQ(r.network + "." + r.station + "." + r.location + "." + r.channel, "TW.EAS..HNE");
  EXPECT_EQ(r.unit, "gal");
  EXPECT_DOUBLE_EQ(r.dt, 0.01);
  EXPECT_DOUBLE_EQ(*r.latitude, 22.381);
  EXPECT_DOUBLE_EQ(*r.longitude, 120.857);
  EXPECT_DOUBLE_EQ(*r.azimuth, 90.0);
  EXPECT_EQ(iso8601(*r.start_us), "2018-02-06T15:50:29.000Z");  // Taiwan time less 8 h
  // The vertical component has no azimuth; the field stays empty instead of holding 0, which would
  // mean north.
  EXPECT_FALSE(read_cwa("f", cwa(v, v, v, 100.0), "1").azimuth);
}

TEST(Cwa, DetectedAndImported) {
  TempDir dir;
  const std::vector<double> v = ramp(30, 0.8);
  ImportOptions o;
  // Without a channel, a three-component file is refused.
  o.channel = "2";
  const ImportedRecord r = import_record(dir.write("1-EAS.dat", cwa(v, v, v, 100.0)), o);
  // Stops the test on a wrong count, before the loop indexes 30 samples.
  ASSERT_EQ(r.samples.size(), 30u);
  for (std::size_t k = 0; k < 30; ++k) EXPECT_NEAR(r.samples[k], v[k], 1e-12);
  EXPECT_EQ(r.IHEAD[4], 15);  // hour, UTC
}

}  // namespace
}  // namespace velmo
