// Turkey AFAD over its table of cases (files made from the layout) and the header
// fields it gives.
#include <gtest/gtest.h>

#include "formats/readers.h"
#include "formats/utc_time.h"
#include "tests/formats/older_text_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

// Pads the label with blanks to 24 characters before the colon, so that values line up. "SAMPLING
// INTERVAL (sec)" has 23 characters and gets one blank; a label longer than 24 would be cut short
// by the resize.
std::string label_line(const char* label, const std::string& value) {
  std::string s = label;
  s.resize(24, ' ');
  return s + ": " + value;
}

std::vector<ReaderCase> cases() {
  // The components differ in their second argument to ramp, so that a reader returning the wrong
  // column does not match the expected values.
  const std::vector<double> ns = ramp(12, 0.8), ew = ramp(12, 1.6), ud = ramp(12, 2.4);
  const std::string a = afad(ns, ew, ud);
  // Lines: 1-18 header, 19-30 rows.
  std::vector<ReaderCase> t;
  t.push_back(read_case("north_south", a, ns, 1e-12, "1"));
  t.push_back(read_case("east_west_by_code", a, ew, 1e-12, "HNE"));
  t.push_back(read_case("vertical_blank_end", a + "\r\n\r\n", ud, 1e-12, "3"));
  // No channel is named here, so the reader must refuse and list the choices. The damaged files
  // further down mostly ask for "1", which settles that question and leaves the damage as the
  // reason for refusal.
  t.push_back(refused_case("three_channels", a, " holds 3 channels",
                           "(1 HNN, 2 HNE, 3 HNZ); pick one with --channel"));
  t.push_back(refused_case("not_afad", with_line(a, 1, "STRONG MOTION"),
                           "1:", "expected the line \"STRONG GROUND MOTION RECORDS OF TURKIYE\""));
  t.push_back(refused_case("truncated_header", a.substr(0, a.find("RECORD TIME")),
                           "12:", "file ends; expected the 18 header lines"));
  t.push_back(refused_case("missing_interval", with_line(a, 14, ""), "18:",
                           "expected the header line \"SAMPLING INTERVAL (sec) : ...\"", "1"));
  t.push_back(refused_case("wrong_sampling",
                           with_line(a, 14, label_line("SAMPLING INTERVAL (sec)", "-0.01")),
                           "14:", "expected a sampling interval in s", "1"));
  t.push_back(refused_case("wrong_count", with_line(a, 13, label_line("NUMBER OF DATA", "13")),
                           "30:", "expected 13 rows (NUMBER OF DATA), found 12", "1"));
  // The bad value is in the third column although channel 1 is asked for: a row must be readable
  // in full, not just in the chosen column. The short row below checks the same.
  t.push_back(refused_case("value_not_a_number", with_line(a, 20, "  0.1  0.2  0,3"),
                           "20:", "expected a number, found \"0,3\"", "1"));
  t.push_back(refused_case("short_row", with_line(a, 21, "  0.1  0.2"),
                           "21:", "expected three values (N-S, E-W, U-D), found 2", "1"));
  // The '-' between the coordinates is not a minus sign; a missing one is refused.
  t.push_back(refused_case("bad_coordinates",
                           with_line(a, 8, label_line("STATION COORDINATES", "38.99478-29.40040")),
                           "8:", "expected coordinates such as 38.99478N-29.40040E", "1"));
  // Day/month/year: month 20 is not one.
  t.push_back(
      refused_case("record_time_year_first",
                   with_line(a, 12, label_line("RECORD TIME", "2017/07/20 22:31:14.000000 (GMT)")),
                   "12:", "expected a valid record time", "1"));
  return t;
}

// The instantiated suite is called Table/Afad, so the plain TEST(Afad, ...) cases below form a
// suite of their own and do not use this fixture.
class Afad : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Afad, ReadOrRefuse) {
  check_case(
      GetParam(), "20170720223109_4304.txt",
      [](const auto& file, const auto& text, const auto& ch) { return read_afad(file, text, ch); });
}

// Case names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Afad, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Afad, HeaderFields) {
  const std::vector<double> v = ramp(20);
  const RawRecord r = read_afad("f", afad(v, v, v), "1");
  EXPECT_EQ(r.format, "afad");
  EXPECT_EQ(r.network + "." + r.station + "." + r.location + "." + r.channel, "TK.4304..HNN");
  EXPECT_EQ(r.unit, "gal");
  EXPECT_DOUBLE_EQ(r.dt, 0.01);
  EXPECT_DOUBLE_EQ(*r.latitude, 38.99478);
  EXPECT_DOUBLE_EQ(*r.longitude, 29.40040);
  EXPECT_DOUBLE_EQ(*r.elevation, 735.0);
  EXPECT_DOUBLE_EQ(*r.azimuth, 0.0);
  EXPECT_EQ(iso8601(*r.start_us), "2017-07-20T22:31:14.000Z");
  EXPECT_TRUE(r.notes.empty());
  // Only the interval differs from the usual file: 0.01 s gives a code starting with HN, 0.02 s
  // one starting with BN, so the first letter follows the sampling rate.
  EXPECT_EQ(read_afad("f", afad(v, v, v, 0.02), "3").channel, "BNZ");
  // A peak that is not the values' is said, not refused.
  const RawRecord p = read_afad(
      "f", with_line(afad(v, v, v), 15, label_line("RAW PGA VALUES (gal)", "(N-S) 2.5 (E-W) 1.0")),
      "2");
  // Channel 2 was read, yet the note is about N-S: the header's peaks are checked for the other
  // components too. The E-W peak of 1.0 agrees with the values, which leaves one note.
  ASSERT_EQ(p.notes.size(), 1u);
  EXPECT_EQ(p.notes[0],
            "f:15: the (N-S) peak of the values is 1.000000 gal, not the 2.5 the header gives");
}

// No format is given to import_record, so it must recognise the file by itself. The values are in
// gal already and are expected back unscaled.
TEST(Afad, DetectedAndImported) {
  TempDir dir;
  const std::vector<double> v = ramp(30, 0.8);
  ImportOptions o;
  o.channel = "HNZ";
  const ImportedRecord r = import_record(dir.write("20170720223109_4304.txt", afad(v, v, v)), o);
  ASSERT_EQ(r.samples.size(), 30u);
  for (std::size_t k = 0; k < 30; ++k) EXPECT_NEAR(r.samples[k], v[k], 1e-12);
}

}  // namespace
}  // namespace velmo
