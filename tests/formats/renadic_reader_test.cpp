// RENADIC over its table of cases (files made from the layout) and the header
// fields it gives.
#include <gtest/gtest.h>

#include "formats/readers.h"
#include "formats/utc_time.h"
#include "tests/formats/older_text_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

// Only the samples and the channel word vary between the tests; the remaining fields keep the
// defaults of RenadicChannel unless a test sets them.
RenadicChannel channel(std::vector<double> v, std::string word = "EW") {
  RenadicChannel c;
  c.accel = std::move(v);
  c.word = std::move(word);
  return c;
}

// Each refusal starts from a text that reads and spoils one thing in it, so the message can be
// traced to that change. A refused case gives the start of the message's place, such as "8:", and
// the wording expected after it.
std::vector<ReaderCase> cases() {
  const std::vector<double> a = ramp(12, 0.8);
  const std::string r = renadic(channel(a));
  // Lines: 1-13 text, 14-20 Int, 21-27 Real, 28-30 pairs, 31 "/&".
  std::vector<ReaderCase> t;
  // The file's numbers count tenths of g, so a printed 0.5 must come out as 0.05; hence the factor
  // 0.1 on the expected samples.
  t.push_back(read_case("one_channel", r, scaled(a, 0.1), 1e-15));
  // Each of the three motion channels has its own ramp, so picking the wrong one shows in the
  // samples. The all-zero INTC channel must not be counted, and the closing 0x1A, the DOS
  // end-of-file character, must not be taken for another channel.
  const std::string four = renadic(channel(a, "EW"), 1) + renadic(channel(ramp(12, 1.6), "NS"), 2) +
                           renadic(channel(ramp(12, 2.4), "Z"), 3) +
                           renadic(channel(std::vector<double>(12, 0.0), "INTC"), 4) + "\x1a";
  t.push_back(refused_case("several_channels_intc_left_out", four, " holds 3 channels",
                           "(1 HNE, 2 HNN, 3 HNZ); pick one with --channel"));
  t.push_back(read_case("channel_by_code", four, scaled(ramp(12, 2.4), 0.1), 1e-15, "HNZ"));
  // The same argument takes a code or a channel number; 2 is the NS channel, given the ramp of
  // 1.6.
  t.push_back(read_case("channel_by_number", four, scaled(ramp(12, 1.6), 0.1), 1e-15, "2"));
  t.push_back(refused_case("not_renadic", with_line(r, 8, "UNIVERSIDAD DE CHILE"),
                           "8:", "expected line 8 \"UNIVERSIDAD DE CHILE - RENADIC\""));
  t.push_back(refused_case("wrong_count",
                           with_line(r, 11, "NO. OF POINTS =     13  RECORD LENGTH =  0.130 SEC"),
                           "15:", "expected Int(28) to repeat the count of line 11, 13, found 12"));
  t.push_back(refused_case("truncated_pairs", without_line(r, 30), "30:",
                           "expected time-value value 21 of 24 in columns 1-7, found \"/&  ---\""));
  t.push_back(refused_case("no_end_line", without_line(r, 31), "31:",
                           "file ends; expected the line \"/& ... END OF DATA FOR CHANNEL\""));
  t.push_back(refused_case("pair_not_a_number", with_line(r, 29, "  0.050 -0.3x0"), "29:",
                           "expected time-value value 12 of 24 in columns 8-14, found \"-0.3x0\""));
  {
    std::string back = r;
    back.replace(back.find("  0.050"), 7, "  0.030");
    t.push_back(refused_case("times_not_increasing", back, "30:", "expected increasing times"));
  }
  t.push_back(refused_case("bad_channel_word", renadic(channel(a, "UP")),
                           "7:", "expected a channel word EW, NS, NZ, V, Z, L, T or INTC"));
  // Later files: "CHAN  1: EW       (STA CHN:  1)" and blanks, NZ north-south beside Z.
  const std::string numbered =
      renadic(channel(a, "EW       (STA CHN:  1)        "), 1) +
      renadic(channel(ramp(12, 1.6), "NZ       (STA CHN:  2)        "), 2) +
      renadic(channel(ramp(12, 2.4), "Z        (STA CHN:  3)        "), 3);
  t.push_back(refused_case("station_channel_numbers_listed", numbered, " holds 3 channels",
                           "(1 HNE, 2 HNN, 3 HNZ); pick one with --channel"));
  // NZ must give HNN and not HNZ, which belongs to the Z channel beside it; the second ramp proves
  // that the right samples came with the code.
  t.push_back(read_case("station_channel_numbers_nz_north_south", numbered,
                        scaled(ramp(12, 1.6), 0.1), 1e-15, "HNN"));
  t.push_back(refused_case("bad_station_channel_number",
                           renadic(channel(a, "EW       (STA CHN:  x)")), "7:",
                           "expected \"(STA CHN: n)\" after the channel word, found \"STA CHN:  x)\""));
  t.push_back(refused_case("bad_trigger_time", with_line(r, 4, "TRIGGER TIME: 27.2.2010"),
                           "4:", "expected \"TRIGGER TIME: M/D/YYYY H:MM:SS.SSS GMT\""));
  t.push_back(refused_case("no_serial_number", with_line(r, 6, "VALLENAR"),
                           "6:", "expected the station name and \"S/N nnn\""));
  return t;
}

// The fixture adds nothing but the parameter type. GoogleTest lists its cases under Table/Renadic,
// which leaves the suite name Renadic free for the plain tests below.
class Renadic : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Renadic, ReadOrRefuse) {
  check_case(GetParam(), "vallenar1002271.v1",
             [](const auto& file, const auto& text, const auto& ch) {
               return read_renadic(file, text, ch);
             });
}

// GoogleTest wants case names that are unique and made of letters, digits and underscores, so a
// new entry in the table must be named that way.
INSTANTIATE_TEST_SUITE_P(Table, Renadic, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Renadic, HeaderFields) {
  const RawRecord r = read_renadic("v.v1", renadic(channel(ramp(8))), "");
  EXPECT_EQ(r.format, "renadic");
  // The two dots in a row are the empty location code.
  EXPECT_EQ(r.network + "." + r.station + "." + r.location + "." + r.channel, "C.123..HNE");
  EXPECT_EQ(r.unit, "g");
  // The record carries the factor to g beside the samples; DetectedAndImported below checks the
  // product in cm/s².
  EXPECT_DOUBLE_EQ(r.scale, 0.1);
  EXPECT_NEAR(r.dt, 0.01, 1e-15);
  EXPECT_FALSE(r.latitude);  // 0.000N 0.000E: unknown
  EXPECT_DOUBLE_EQ(*r.azimuth, 90.0);
  EXPECT_EQ(iso8601(*r.start_us), "2010-02-27T03:35:22.000Z");  // as written
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0],
            "v.v1:4: the trigger time is the recorder's clock; marked GMT, it may be "
            "local time");

  // The word T gives a numbered code and no azimuth, where EW gave HNE and 90 degrees. The date
  // 1/1/1980 counts as no trigger time, so the start stays empty and a note says so. South and
  // west become negative coordinates.
  RenadicChannel c = channel(ramp(8), "T");
  c.trigger = "TRIGGER TIME: 1/1/1980 0:00:00.000 GMT";
  c.station = "STATION NO.         17.643S   71.342W  QDR       S/N  0";
  const RawRecord u = read_renadic("v.v1", renadic(c), "");
  EXPECT_EQ(u.channel, "HN2");
  EXPECT_FALSE(u.azimuth);
  EXPECT_FALSE(u.start_us);
  EXPECT_EQ(u.notes.at(0), "v.v1:4: no trigger time (1/1/1980)");
  EXPECT_DOUBLE_EQ(*u.latitude, -17.643);
  EXPECT_DOUBLE_EQ(*u.longitude, -71.342);

  // The station's channel number goes into the title built at import.
  const RawRecord z = read_renadic("v.v1", renadic(channel(ramp(8), "Z        (STA CHN:  3)  ")), "");
  EXPECT_EQ(z.channel, "HNZ");
  EXPECT_EQ(z.title, "station channel 3");
  EXPECT_FALSE(z.latitude);
}

// Detected before CSMIP volume 1, whose first line it shares.
TEST(Renadic, DetectedAndImported) {
  TempDir dir;
  const std::vector<double> v = ramp(30, 0.8);
  const ImportedRecord r =
      import_record(dir.write("angol1002271parte1.v1", renadic(channel(v))), {});
  ASSERT_EQ(r.samples.size(), 30u);
  // A tenth of g is 98.0665 cm/s², so a printed 0.5 becomes 49.03325. RHEAD[4] must hold the same
  // factor.
  for (std::size_t k = 0; k < 30; ++k) EXPECT_NEAR(r.samples[k], 98.0665 * v[k], 1e-9);
  EXPECT_NEAR(r.RHEAD[4], 98.0665, 1e-12);
  EXPECT_EQ(r.warnings.size(), 1u);
}

}  // namespace
}  // namespace velmo
