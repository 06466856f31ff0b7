/*
 * Checks the reader of waveform files from both sides: files written by the fixture's writer must
 * come back with the same titles, headers and samples, and hand-built texts must be accepted or
 * refused at the right line. The hand-built texts start in record_lines, which lays out one
 * well-formed record as a list of lines; with_line swaps one of them, and join turns the list into
 * text with CR LF ends. Refusals arrive as InputError, whose line counts from the start of the
 * file and not of the record.
 */
#include "report/record_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/report/report_fixture.h"

namespace velmo {
namespace {

using testing_fixture::FixtureRecord;
using testing_fixture::TempDir;

// Two records as velmo writes them (a full 32768-sample record, then a short one)
// read back: titles, header integers, the sampling interval of "   0.010" and
// the samples to the 8 decimals they were written with.
TEST(RecordFile, ReadsWhatTheWriterWrote) {
  TempDir dir;
  const std::vector<FixtureRecord> in = {
      {"SITE ONE  sine", testing_fixture::sine_wave(123.456, 1.0, 0.01, 32768)},
      {"SITE \"TWO\", short", {1.5, -2.25, 3.0, 1.0E-8, -99999.99999999, 0.0, 7.0}}};
  testing_fixture::write_output_file(dir / "out", in);
  const std::vector<WaveRecord> r = read_waveform_file(dir / "out");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].number, 1);
  EXPECT_EQ(r[0].first_line, 1);
  EXPECT_EQ(r[1].number, 2);
  EXPECT_EQ(r[1].first_line, 6563);  // after 8 + 32768/5 rounded up lines
  for (std::size_t i = 0; i < 2; ++i) {
    // The fixture pads titles with blanks to a fixed width, so equality here means that the
    // trailing blanks are dropped and the double blank inside the first title is kept.
    EXPECT_EQ(r[i].title, in[i].title);
    EXPECT_EQ(r[i].dt, 0.01);
    // 7 and 5 are the constants that write_output_file passes for each record.
    EXPECT_EQ(r[i].ihd2, 7);
    EXPECT_EQ(r[i].ihd4, 5);
    ASSERT_EQ(r[i].wave.size(), in[i].wave.size());
    for (std::size_t k = 0; k < in[i].wave.size(); ++k)
      ASSERT_NEAR(r[i].wave[k], in[i].wave[k], 5.1e-9) << "record " << i + 1 << " sample " << k;
  }
}

// A record: header, title, 2 integer-header lines, 4 real-header lines, samples.
std::vector<std::string> record_lines(int ndata, const char* dt = "   0.010",
                                      int sample_lines = -1) {
  char head[64];
  // Four integers of 8 columns fill columns 1-32, so dt starts at column 33, the column that the
  // CR CR LF case expects in its message.
  std::snprintf(head, sizeof head, "%8d%8d%8d%8d%s", 0, 1, ndata, 2, dt);
  std::vector<std::string> l = {head, "TITLE"};
  for (int i = 0; i < 2; ++i) l.push_back(std::string(10 * 8 - 1, ' ') + "0");
  for (int i = 0; i < 4; ++i) l.push_back(std::string(5 * 15 - 4, ' ') + "1.00");
  // Rounds up to whole lines of five: 10 samples give 2 lines, 3 give 1 and 12 give 3. A caller
  // that passes sample_lines makes the count disagree with ndata on purpose, or gets a line where
  // ndata is 0 or negative.
  const int n = sample_lines >= 0 ? sample_lines : (ndata + 4) / 5;
  // Every line carries five values whatever ndata says, so a record of 3 samples also shows that
  // the reader stops at the announced count.
  for (int i = 0; i < n; ++i)
    l.push_back("     1.00000000    -2.50000000     3.00000000            0.0            5.0");
  return l;
}

std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

TEST(RecordFile, TrailingBlankLinesAndMissingLastLineEndAreAccepted) {
  std::string text = join(record_lines(10)) + join(record_lines(3));
  EXPECT_EQ(parse_waveform_records(text + "   \r\n\r\n  \n", "f").size(), 2u);
  // Takes off the CR LF that join put after the last line.
  text.resize(text.size() - 2);  // no line end after the last sample line
  const std::vector<WaveRecord> r = parse_waveform_records(text, "f");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].first_line, 11);
  EXPECT_EQ(r[1].wave, (std::vector<double>{1.0, -2.5, 3.0}));
}

struct BadCase {
  const char* what;
  std::string text;
  long line;
  const char* message;  // a part of the message
};

// `line` counts from 1, as in the messages. The list is taken by value, so the caller's good
// record stays whole for the next case.
std::string with_line(std::vector<std::string> lines, std::size_t line, const std::string& text) {
  lines[line - 1] = text;
  return join(lines);
}

TEST(RecordFile, BadInputNamesItsLine) {
  const std::vector<std::string> good = record_lines(10);  // lines 1..10
  const std::string first = join(good);
  const BadCase cases[] = {
      {"empty file", "", 0, "empty file"},
      {"only blanks", "  \r\n\r\n", 0, "empty file"},
      {"header not a number", with_line(good, 1, "abc"), 1, "header line does not convert"},
      {"no samples", join(record_lines(0, "   0.010", 1)), 1, "NDATA is 0"},
      {"negative count", join(record_lines(-5, "   0.010", 1)), 1, "NDATA is -5"},
      {"zero interval", join(record_lines(10, "   0.000")), 1, "DTREC is not positive"},
      {"too few sample lines", join(record_lines(12, "   0.010", 2)), 1,
       "announces 12 samples (3 lines) but the file ends at line 10"},
      {"integer header", with_line(good, 4, "       0     1x3"), 4,
       "integer header does not convert: '     1x3' in columns 9-16"},
      {"real header", with_line(good, 7, "            1.0           abc"), 7,
       "real header does not convert"},
      {"bad sample", with_line(good, 10, "     1.00000000      2.5.5"), 10,
       "sample does not convert: '      2.5.5    ' in columns 16-30"},
      {"asterisks", with_line(good, 9, "***************     1.00000000"), 9, "asterisks"},
      // A line ending CR CR LF (a file converted twice) is no record: the field's bytes
      // are shown escaped, a NUL too, and the message is whole.
      {"line end CR CR LF", with_line(good, 1, good[0] + "\r"), 1,
       "header line does not convert: '   0.010\\r      ' in columns 33-47"},
      {"NUL in a sample", with_line(good, 10, std::string("     1.0000") + '\0' + "000    -2.50000000"), 10,
       "sample does not convert: '     1.0000\\x00000' in columns 1-15"},
      {"second record", first + with_line(record_lines(5), 1, "       0       1     zz5"), 11,
       "record 2: header line does not convert"},
      {"second record cut short", first + join(record_lines(5)).substr(0, 60), 11,
       "record 2 announces 5 samples"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      parse_waveform_records(c.text, "f");
      // Reached only when nothing was thrown. It records the failure without ending the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
      EXPECT_EQ(e.line, c.line);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(RecordFile, MissingFileIsAnErrorAndIsNotCreated) {
  TempDir dir;
  EXPECT_THROW(read_waveform_file(dir / "absent"), InputError);
  // Opening a missing file for reading must not leave an empty one behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
  EXPECT_THROW(read_waveform_file(dir.path().string()), InputError);  // a directory
}

}  // namespace
}  // namespace velmo
