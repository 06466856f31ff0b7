// USGS SMC over its table of cases (files made from the layout) and the header
// fields it gives.
#include <gtest/gtest.h>

#include "formats/readers.h"
#include "formats/utc_time.h"
#include "tests/formats/older_text_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

// Each round moves just past the next line end, so the kept text is whole lines, the last one with
// its line end.
std::string first_lines(const std::string& s, int count) {
  std::size_t at = 0;
  for (int k = 0; k < count && at != std::string::npos; ++k) at = s.find('\n', at) + 1;
  return s.substr(0, at);
}

SmcFile file_of(std::vector<double> v) {
  SmcFile f;
  f.accel = std::move(v);
  return f;
}

// Line 12 of the integer header (Int(1)-Int(8)) and line 13 (Int(9)-Int(16)),
// line 14 (Int(17)-Int(24)) with the values given.
std::string int_line(const std::vector<long>& v) {
  // Eight fields of 10 columns fill exactly 80; the cut drops what follows them, because the
  // result stands in for a single line of the file.
  return int_lines(v, 10, 8).substr(0, 80);
}

// Each refusal starts from the good file s and spoils one thing, then names the line and part of
// the message expected. Inserting or removing a line in the fixture would shift the numbers in all
// later cases.
std::vector<ReaderCase> cases() {
  std::vector<ReaderCase> t;
  const std::vector<double> a = ramp(12, 3.0);
  const std::string s = smc(file_of(a));
  // Lines: 1-11 text, 12-17 Int, 18-27 Real, 28 comment, 29-30 values.
  const long x = -32768;
  t.push_back(read_case("normal_touching_fields", s, a, 1e-12));
  // Three tolerances in one case: bare line feeds instead of CR LF, a blank line after the data,
  // and a closing Ctrl-Z (0x1A).
  std::string lf = s;
  std::erase(lf, '\r');
  t.push_back(read_case("lf_ends_and_blank_end", lf + "\n\x1a\n", a, 1e-12));
  {
    // The uneven times are brought to their mean interval, 0.014 / 3 = 0.004667 s. The values grow
    // as 100 t, so linear interpolation gives 0.4667 and 0.9333 at the two inner points; 1e-4
    // covers the rounding of these expected figures.
    SmcFile f = file_of({0.0, 0.4, 1.0, 1.4});  // 100 t at 0, 0.004, 0.010, 0.014
    f.pair_times = {0.0, 0.004, 0.010, 0.014};
    t.push_back(read_case("film_pairs_uneven", smc(f), {0.0, 0.4667, 0.9333, 1.4}, 1e-4));
  }
  t.push_back(refused_case("velocity_file", with_line(s, 1, "3 VELOCITY"),
                           "1:", "expected line 1 \"1 UNCORRECTED ACCELEROGRAM\""));
  t.push_back(refused_case("truncated_header", first_lines(s, 20),
                           "21:", "file ends; expected 50 Real values (10 lines)"));
  t.push_back(refused_case("int_not_a_number", with_line(s, 12, "    -32768      1989       29x"),
                           "12:", "expected Int(3), a number in columns 21-30, found \"29x\""));
  // The second field ends in the letter O, not a zero. The fields touch, so only the column
  // positions separate them.
  t.push_back(refused_case("value_not_a_number", with_line(s, 29, "-3.0000E+0-2.6250E+O"),
                           "29:", "data value 2 of 12 in columns 11-20, found \"-2.6250E+O\""));
  t.push_back(refused_case("count_too_large", with_line(s, 14, int_line({13, 0, x, x, x, x, x, x})),
                           "30:", "data value 13 of 13 in columns 41-50"));
  t.push_back(refused_case("count_too_small", with_line(s, 14, int_line({11, 0, x, x, x, x, x, x})),
                           "30:", "the line holds more values (a wrong count?)"));
  t.push_back(refused_case("values_after_the_count",
                           with_line(s, 14, int_line({8, 0, x, x, x, x, x, x})),
                           "30:", "expected the end of the file after 8 values (Int(17))"));
  t.push_back(refused_case("wrong_comment_count",
                           with_line(s, 13, int_line({1, x, x, x, 90, 360, 101, 2})),
                           "29:", "expected comment line 2 of 2 (Int(16)) beginning \"|\""));
  {
    std::string bad = s;
    // The replacement has the same 13 characters as the original, so the later fields of the line
    // keep their columns.
    bad.replace(bad.find(" 2.0000000E+2"), 13, "-5.0000000E+0");
    t.push_back(
        refused_case("wrong_sampling", bad, "18:", "expected the samples per second in Real(2)"));
  }
  // Int(13) is 90, which is not a vertical, so an azimuth is required, and Int(14) holds -32768 in
  // place of one.
  t.push_back(refused_case("no_orientation",
                           with_line(s, 13, int_line({1, x, x, x, 90, x, 101, 1})),
                           "13:", "expected Int(13) 0 or 180 (vertical), or an azimuth 0-360"));
  return t;
}

class Smc : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Smc, ReadOrRefuse) {
  // The case's channel is ignored here because read_smc takes none; the lambda accepts it to fit
  // the shared check_case.
  check_case(GetParam(), "0111a.smc",
             [](const auto& file, const auto& text, const auto&) { return read_smc(file, text); });
}

// Each case's name becomes part of a test name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Smc, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Smc, HeaderFields) {
  SmcFile f = file_of(ramp(4));
  const RawRecord r = read_smc("f", smc(f));
  EXPECT_EQ(r.format, "smc");
  EXPECT_EQ(r.network + "." + r.station + "." + r.location + "." + r.channel, "US.SAF0..HNN");
  EXPECT_EQ(r.unit, "cm/s2");
  EXPECT_DOUBLE_EQ(r.dt, 0.005);
  EXPECT_DOUBLE_EQ(*r.latitude, 37.79);
  EXPECT_DOUBLE_EQ(*r.longitude, -122.43);
  EXPECT_DOUBLE_EQ(*r.elevation, 50.0);
  EXPECT_DOUBLE_EQ(*r.azimuth, 0.0);
  EXPECT_EQ(iso8601(*r.start_us), "1989-10-18T00:04:15.250Z");  // day 291
  EXPECT_TRUE(r.notes.empty());
  // The first letter of the channel follows the sampling rate: H at the 200 samples per second
  // above, B at 50. A vertical carries no azimuth.
  f.vertical = 0;
  f.rate = 50.0;
  const RawRecord z = read_smc("f", smc(f));
  EXPECT_EQ(z.channel, "BNZ");
  EXPECT_FALSE(z.azimuth);
  f.vertical = 90;
  // The rate is still 50, hence B; 250 lies 20 from west and 70 from south, hence 2.
  f.azimuth = 250;
  EXPECT_EQ(read_smc("f", smc(f)).channel, "BN2");
}

TEST(Smc, DetectedAndImported) {
  TempDir dir;
  SmcFile f = file_of(ramp(30, 3.0));
  // At 100 samples per second the record is already on the importer's 0.01 s grid, so 30 values
  // stay 30 and can be compared almost exactly.
  f.rate = 100.0;
  const ImportedRecord r = import_record(dir.write("0111a.smc", smc(f)), {});
  ASSERT_EQ(r.samples.size(), 30u);
  for (std::size_t k = 0; k < 30; ++k) EXPECT_NEAR(r.samples[k], f.accel[k], 1e-12);
  EXPECT_EQ(r.RHEAD[4], 0.0);  // cm/s² as they are
}

}  // namespace
}  // namespace velmo
