// Amplification tables onto the synthesis grid, and the fort.1 record text.
#include "formats/amplification_table.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/grid.h"
#include "records/spectrum_record.h"
#include "records/stream.h"
#include "tests/formats/format_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

// The table mixes a comment, a heading, commas, blanks and both kinds of line end on purpose.
// Between rows the logarithm of the amplification is linear in the logarithm of frequency: at 1 Hz
// the slope from (0.5, 1) to (2, 4) is 1, giving 2; at 4 Hz the slope is -1/2, giving 4 / sqrt(2),
// about 2.83.
TEST(AmplificationTable, LogLogInterpolationHeldAtTheEnds) {
  TempDir dir;
  const std::string file =
      dir.write("amp.csv", "# site 1\nfrequency_hz,amplification\n0.5, 1.0\n2.0 4.0\r\n8,2\n");
  const std::vector<double> v = import_amplification(file);
  ASSERT_EQ(v.size(), static_cast<std::size_t>(kNhalf));
  for (std::size_t k = 0; k < v.size(); ++k) {
    const double f = static_cast<double>(k) * DF;
    double expected;
    // This branch also takes k = 0, where the frequency is 0 and has no logarithm.
    if (f <= 0.5)
      expected = 1.0;
    else if (f >= 8.0)
      expected = 2.0;
    else if (f < 2.0)
      expected = std::pow(f / 0.5, std::log(4.0) / std::log(4.0));  // a = f/0.5
    else
      expected = 4.0 * std::pow(f / 2.0, std::log(0.5) / std::log(4.0));  // a ∝ f^-1/2
    EXPECT_NEAR(v[k], expected, 1e-12 * expected) << "k " << k << " f " << f;
  }
}

// A table on the grid's own frequencies gives its values back exactly, and a
// row at 0 Hz sets the 0 Hz value only.
TEST(AmplificationTable, RowsOnTheGridAreExact) {
  TempDir dir;
  std::string text = "0 7.5\n";
  // Starting at 3 leaves points 1 and 2 between the 0 Hz row and the first positive frequency,
  // which the last two checks need.
  for (int k = 3; k < kNhalf; k += 1000) {
    char line[80];
    const double a = 1.0 + 0.001 * k + 1e-9 * (k % 7);
    // Seventeen significant digits bring a double back unchanged from text; with fewer, the exact
    // comparisons below could fail.
    std::snprintf(line, sizeof line, "%.17g %.17g\n", k * DF, a);
    text += line;
  }
  const std::vector<double> v = import_amplification(dir.write("grid.txt", text));
  EXPECT_EQ(v[0], 7.5);
  // The expected value must be the same expression as the one written above, since the comparison
  // allows no rounding difference.
  for (int k = 3; k < kNhalf; k += 1000)
    EXPECT_EQ(v[static_cast<std::size_t>(k)], 1.0 + 0.001 * k + 1e-9 * (k % 7)) << k;
  // Between 0 Hz and the first row above it, log frequency puts 0 Hz infinitely far.
  EXPECT_EQ(v[1], v[3]);
  EXPECT_EQ(v[2], v[3]);
}

TEST(AmplificationTable, RefusesBadTables) {
  TempDir dir;
  // Frequencies must rise strictly, so an equal one is refused as well as a lower one. A first
  // line without numbers passes as a heading, but the same kind of text after a row of numbers is
  // an error.
  const struct {
    std::string text, message;
  } bad[] = {
      {"1 2\n0.5 3\n", ":2: expected a frequency above the previous row's, found 0.5"},
      {"1 2\n1 3\n", ":2: expected a frequency above the previous row's, found 1"},
      {"1 2\n2 0\n", ":2: expected a positive amplification, found 0"},
      {"1 2\n2 -1\n", ":2: expected a positive amplification, found -1"},
      {"-1 2\n", ":1: expected a frequency of 0 Hz or more, found -1"},
      {"f a\n1 2\n2 x\n",
       ":3: expected two numbers, frequency (Hz) and amplification, found \"2 x\""},
      {"1 2 3\n", ":1: expected two numbers"},
      {"# nothing\n", ":1: expected at least one row"},
  };
  for (const auto& b : bad) {
    const std::string file = dir.write("t.csv", b.text);
    try {
      import_amplification(file);
      // This does not end the test, so the remaining tables are still tried.
      ADD_FAILURE() << "accepted " << b.text;
    } catch (const FormatError& e) {
      // Only the start is compared, because some entries, such as "expected two numbers", give
      // just the beginning of the message.
      EXPECT_TRUE(std::string(e.what()).starts_with(file + b.message)) << e.what();
    }
  }
}

// The record text reads back with the system's own reader.
TEST(AmplificationTable, SpectrumRecordText) {
  std::vector<double> v(kNhalf);
  // The values repeat every 97 points, running from 1.5 down to about 1.005, so that neighbours
  // differ and a shifted read shows.
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = 1.0 + 0.5 / (1.0 + static_cast<double>(k % 97));
  const std::string text = spectrum_record_text("AMPLIFICATION SITE 03", v, 3);
  EXPECT_TRUE(text.starts_with("    3  0.00305216385\r\nAMPLIFICATION SITE 03   "))
      << text.substr(0, 40);
  Stream s(1, "fort.1");
  s.attach_text(text);
  Title title;
  double dfrec = 0;
  // The status starts at -1 so that the 0 checked below has to come from the reader.
  std::int32_t nfrec = 0, istat = -1;
  auto back = std::make_unique<HalfSpectrum>();
  read_spectrum_record(s, title, dfrec, nfrec, *back, istat);
  ASSERT_EQ(istat, 0);
  EXPECT_EQ(nfrec, kNhalf);
  // The tolerance is half a unit in the eighth decimal, room for the rounding of the values in the
  // text.
  for (std::size_t k = 0; k < v.size(); ++k) EXPECT_NEAR((*back)[k], v[k], 5e-9);
}

}  // namespace
}  // namespace velmo
