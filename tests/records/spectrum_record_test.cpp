/*
 * Checks the writing and reading of spectrum records in memory: a header line, a title line, then
 * values five to a line. The helper record builds input without using the writer, and Args
 * preloads the reader's arguments with marker values, so a test can see which of them a read
 * changed. Several tests read on from the same Stream afterwards to prove that a record ends
 * exactly where the next one starts.
 */
#include "records/spectrum_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/stop.h"
#include "tests/support/stop_of.h"

namespace velmo {
namespace {

std::string f15(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%15.8f", v);
  return b;
}

// Steps of 1/8 are exact in binary and need at most three decimals, so these values survive the
// text form and can be compared with EXPECT_EQ. Index k counts from 1: value_of(12) is 2.5.
double value_of(int k) {
  return 1.0 + k * 0.125;
}

const char* const kTitleText = "site 07 amplification";

// One record: the given header line, a short title, n values 5 per line (one
// empty line when n <= 0).
std::string record(
    const std::string& header, int n,
    const std::function<std::string(int)>& field = [](int k) { return f15(value_of(k)); }) {
  std::string s = header + "\n" + kTitleText + "\n";
  if (n <= 0) return s + "\n";
  for (int k = 1; k <= n; ++k) {
    s += field(k);
    // A full line or the last value ends the line, and a count that is a multiple of five still
    // gets a single LF. Twelve values give lines of 5, 5 and 2.
    if (k % 5 == 0 || k == n) s += '\n';
  }
  return s;
}

// Columns 5, 10 and 5 wide. Counts up to 99999 fit the last field, so 20000 does not shift the
// columns.
std::string header(int nfrec) {
  char b[32];
  std::snprintf(b, sizeof b, "%5d%10.6f%5d", 0, 0.003052, nfrec);
  return b;
}

struct Args {
  Title TITLE;
  double DFREC = -1.0;
  std::int32_t NFREC = -1, ISTAT = -1;
  std::unique_ptr<HalfSpectrum> SVAL = std::make_unique<HalfSpectrum>();
  Args() {
    TITLE.fill('#');
    SVAL->fill(-9.0);  // read_spectrum_record leaves untouched elements as they were
  }
  void read(Stream& s) { read_spectrum_record(s, TITLE, DFREC, NFREC, *SVAL, ISTAT); }
  std::string title() const { return std::string(TITLE.data(), TITLE.size()); }
};

// The 21 is the length of kTitleText and must change with it, or the expected title is no longer
// 80 characters.
const std::string kPaddedTitle = kTitleText + std::string(80 - 21, ' ');

// A written record: header with its number, the 80-column title, the values five to a line;
// it reads back to the same step, count, title and values.
TEST(SpectrumRecord, WrittenRecordReadsBack) {
  std::vector<double> values(12);
  for (int k = 0; k < 12; ++k) values[k] = value_of(k + 1);
  Stream out(1, "fort.1");
  out.attach_text("");
  write_spectrum_record(out, 3, title_of(kTitleText), DF, values);
  const std::string& text = out.output();
  // The writer ends lines with CR LF while record uses LF alone; the reader has to take both.
  std::string want = "    3  0.003052   12\r\n" + kPaddedTitle + "\r\n";
  for (int k = 1; k <= 12; ++k) want += f15(value_of(k)) + (k % 5 == 0 || k == 12 ? "\r\n" : "");
  EXPECT_EQ(text, want);

  Stream in(1, "fort.1");
  in.attach_text(text);
  Args a;
  a.read(in);
  ASSERT_EQ(a.ISTAT, 0);
  EXPECT_EQ(a.DFREC, 0.003052);
  EXPECT_EQ(a.NFREC, 12);
  EXPECT_EQ(a.title(), kPaddedTitle);
  for (int k = 0; k < 12; ++k) EXPECT_EQ((*a.SVAL)[k], values[k]) << k;
  // The first element past the count still holds its marker.
  EXPECT_EQ((*a.SVAL)[12], -9.0);
}

TEST(SpectrumRecord, HeaderFieldsAreToldApartByColumns) {
  Stream in(1, "fort.1");
  // The step and the count touch, so only the column widths 5, 10 and 5 split this into 0,
  // 0.003052 and 16385.
  in.attach_text(record("    0  0.00305216385", 16385));
  Args a;
  a.read(in);
  EXPECT_EQ(a.ISTAT, 0);
  EXPECT_EQ(a.DFREC, 0.003052);
  EXPECT_EQ(a.NFREC, 16385);
  EXPECT_EQ(a.title(), kPaddedTitle);
  for (int k = 1; k <= kNhalf; ++k) ASSERT_EQ((*a.SVAL)[k - 1], value_of(k)) << k;
}

TEST(SpectrumRecord, ImpliedDecimalsInTheStepField) {
  Stream in(1, "fort.1");
  in.attach_text(record("    0      3052    2", 2));
  Args a;
  a.read(in);
  EXPECT_EQ(a.ISTAT, 0);
  EXPECT_EQ(a.DFREC, 0.003052);  // no point: the last six digits are the fraction
  EXPECT_EQ(a.NFREC, 2);
}

// Each record is followed by a second one that must be read from the line right
// after it; only SVAL(1..min(NFREC, 16385)) changes.
TEST(SpectrumRecord, ReaderTouchesOnlyTheValuesReadAndStaysPositioned) {
  // 16385 is 5 times 3277, so the array is full exactly at a line end. 16386 puts one surplus
  // value on a new line, 16390 fills that line and 16392 starts another; all of these must be
  // consumed though none is stored.
  for (const int nfrec : {10, 0, -3, 1, 16385, 16386, 16390, 16392, 20000}) {
    SCOPED_TRACE("NFREC " + std::to_string(nfrec));
    Stream in(1, "fort.1");
    // The second record holds negative values, which value_of never gives for these counts, so a
    // mix-up of the two records shows.
    in.attach_text(record(header(nfrec), nfrec) +
                   record(header(3), 3, [](int k) { return f15(-k); }));
    Args a;
    a.read(in);
    ASSERT_EQ(a.ISTAT, 0);
    EXPECT_EQ(a.NFREC, nfrec);
    const int stored = std::max(0, std::min(nfrec, kNhalf));
    for (int k = 1; k <= kNhalf; ++k) {
      ASSERT_EQ((*a.SVAL)[k - 1], k <= stored ? value_of(k) : -9.0) << k;
    }
    Args b;
    b.read(in);
    ASSERT_EQ(b.ISTAT, 0);
    EXPECT_EQ(b.NFREC, 3);
    EXPECT_EQ((*b.SVAL)[2], -3.0);
    EXPECT_EQ((*b.SVAL)[3], -9.0);
  }
}

TEST(SpectrumRecord, RecordOf10ValuesOccupiesFourLines) {
  const std::string one = record(header(10), 10);
  Stream in(1, "fort.1");
  // Header, title and two lines of five values make four lines; the next read_line must therefore
  // return the line after them.
  in.attach_text(one + "next\n");
  Args a;
  a.read(in);
  EXPECT_EQ(a.ISTAT, 0);
  std::string rest;
  ASSERT_TRUE(in.read_line(rest));
  EXPECT_EQ(rest, "next");
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 4);
}

TEST(SpectrumRecord, FailuresKeepLaterArgumentsUnchanged) {
  struct Case {
    const char* name;
    std::string text;
    bool header, title;
    int values;  // values stored before the failure
  };
  const std::string full = record(header(12), 12);
  // The last case cuts the text after the LF that ends the second value line: rfind starts before
  // the final LF, so 10 of the 12 values remain. In the third case the bad field is the leading
  // integer, which fails the read although its value is handed to no argument.
  const std::vector<Case> cases = {
      {"empty file", "", false, false, 0},
      {"header abc", "abc\n" + full.substr(full.find('\n') + 1), false, false, 0},
      {"skipped integer not a number", "  1.0  0.003052   12\n", false, false, 0},
      {"end after header", header(12) + "\n", true, false, 0},
      {"end after title", header(12) + "\n" + kTitleText + "\n", true, true, 0},
      {"end inside values", full.substr(0, full.rfind('\n', full.size() - 2) + 1), true, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream in(1, "fort.1");
    in.attach_text(c.text);
    Args a;
    a.read(in);
    // Here a conversion error in the header is a status, like an end of file; among the values it
    // stops the run instead.
    EXPECT_EQ(a.ISTAT, 999);
    EXPECT_EQ(a.DFREC, c.header ? 0.003052 : -1.0);
    EXPECT_EQ(a.NFREC, c.header ? 12 : -1);
    EXPECT_EQ(a.title(), c.title ? kPaddedTitle : std::string(80, '#'));
    for (int k = 1; k <= kNhalf; ++k) {
      ASSERT_EQ((*a.SVAL)[k - 1], k <= c.values ? value_of(k) : -9.0) << k;
    }
  }
}

TEST(SpectrumRecord, NonNumericValueIsFatal) {
  // The bad field is also 15 characters wide, so the fields after it would keep their columns.
  auto bad_at = [](int bad) {
    return [bad](int k) { return k == bad ? std::string("            abc") : f15(value_of(k)); };
  };
  // The bad value is the last one each time: in a short record, in the last stored element, and
  // past the array, where it is dropped but must still be converted.
  for (const int n : {4, 16385, 16392}) {
    SCOPED_TRACE(n);
    Stream in(1, "fort.1");
    in.attach_text(record(header(n), n, bad_at(n)));
    Args a;
    const RunStop stop = test_support::stop_of([&] { a.read(in); });
    EXPECT_EQ(stop.status, kFatalStatus);
    EXPECT_NE(stop.message.find("conversion"), std::string::npos) << stop.message;
    EXPECT_NE(stop.message.find("unit 1,"), std::string::npos) << stop.message;
    EXPECT_NE(stop.message.find("fort.1"), std::string::npos) << stop.message;
  }
}

}  // namespace
}  // namespace velmo
