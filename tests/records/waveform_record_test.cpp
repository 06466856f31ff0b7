/*
 * Checks the writing and reading of waveform records in memory: a header line, an 80-column title,
 * two lines of integers, four lines of reals, then samples five to a line. Reading tests mostly
 * take their text from record, which does not use the writer, and keep the result in Args; writing
 * tests start from Written and split the output at CR LF. The reading tests fix one division: a
 * bad header line or an early end of file gives ISTAT 999, while a bad number after the header
 * stops the run.
 */
#include "records/waveform_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/stop.h"
#include "tests/support/stop_of.h"

namespace velmo {
namespace {

// ------------------------------------------------------------ fixture text

std::string f15(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%15.8f", v);
  return b;
}

// The step comes in as text and fills 15 columns, the wider of two forms: write_waveform_record,
// as called here, gives it 8 columns and three decimals.
std::string header_line(int ihd1, int ihd2, int ndata, int ihd4, const char* dt) {
  char b[96];
  std::snprintf(b, sizeof b, "%8d%8d%8d%8d%15s", ihd1, ihd2, ndata, ihd4, dt);
  return b;
}

// n fields of 15 characters, 5 per line, LF ends; one empty line when n <= 0.
std::string value_lines(int n, const std::function<std::string(int)>& field) {
  std::string out;
  if (n <= 0) return "\n";
  for (int k = 1; k <= n; ++k) {
    out += field(k);
    // The last value closes a partial line, and a count that is a multiple of five gets no extra
    // LF. Twelve values give lines of 5, 5 and 2.
    if (k % 5 == 0 || k == n) out += '\n';
  }
  return out;
}

std::string sample(int k) {
  return f15(k * 0.5 - 1000.0);
}  // distinct, exact in F15.8
// Must follow the same formula as sample, whose text it is compared with. Sample 1 is -999.5 and
// sample 2000 is 0.
double sample_value(int k) {
  return k * 0.5 - 1000.0;
}

// 80 characters, ending in blanks.
const std::string kTitleText =
    std::string("EVENT 0001 NS  station 07") + std::string(50, ' ') + "end  ";

// One whole record in the file layout: header, title, IHEAD 1..20, RHEAD 0.25·k.
std::string record(int ihd2, int ndata, const std::function<std::string(int)>& field = sample) {
  std::string s = header_line(0, ihd2, ndata, 5, "0.01000000") + "\n";
  s += std::string(kTitleText) + "\n";
  for (int k = 1; k <= 20; ++k) {
    char b[16];
    std::snprintf(b, sizeof b, "%8d", 100 + k);
    s += b;
    if (k % 10 == 0) s += '\n';
  }
  s += value_lines(20, [](int k) { return f15(0.25 * k); });
  // A count of zero or less still adds one empty line, as the writer does for an empty record.
  s += value_lines(ndata, field);
  return s;
}

// One read's results, by the names the tests use.
struct Args : WaveformRecord {
  // The whole base part is assigned, so nothing of an earlier read is left in the object.
  void read(Stream& s) { static_cast<WaveformRecord&>(*this) = read_waveform_record(s); }
  std::string title() const { return std::string(TITLE.data(), TITLE.size()); }
  // The stored samples as a series of kNfft samples.
  std::unique_ptr<Series> series() const {
    // The writer takes a full Series while WAVE holds just the stored samples; the rest is zero.
    // The copy relies on the reader never storing more than kNfft samples.
    auto out = std::make_unique<Series>();
    out->fill(0.0);
    std::copy(WAVE.begin(), WAVE.end(), out->begin());
    return out;
  }
};

std::vector<std::string> split_crlf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      // Text left without CR LF gets a marker, so a missing line end makes a comparison fail and
      // is not passed over. Text that ends in CR LF gives no extra empty line.
      lines.push_back(text.substr(pos) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// ------------------------------------------------------------ writing

struct Written {
  Title TITLE;
  IntHeader IHEAD;
  RealHeader RHEAD;
  std::unique_ptr<Series> WAVE = std::make_unique<Series>();
  Written() {
    std::memcpy(TITLE.data(), kTitleText.data(), 80);
    for (int k = 0; k < 20; ++k) {
      // Runs from -9000 to 10000, so both signs and different widths occur in the 8-column fields.
      IHEAD[k] = k * 1000 - 9000;
      // Thirds have no exact decimal form, so these values also test the rounding to eight
      // decimals.
      RHEAD[k] = (k - 10) / 3.0;
    }
    // The factors run from -488 to 488, which keeps the values within about 603 and so well inside
    // 15 columns.
    for (int k = 0; k < kNfft; ++k) (*WAVE)[k] = (k % 977 - 488) * 1.2345678912345;
  }
};

TEST(WaveformRecord, WrittenRecordLayout) {
  Written w;
  Stream out(102, "out.dat");
  out.attach_text("");
  write_waveform_record(out, w.TITLE, DT, 7, kNfft, 5, w.IHEAD, w.RHEAD, *w.WAVE, 0);

  const std::vector<std::string> lines = split_crlf(out.output());
  // 32768 samples take 6553 full lines and one of three, 6554 in all; 8 lines before them make
  // 6562.
  ASSERT_EQ(lines.size(), 6562u);
  // Every line ends in CR LF and no other LF is in the text.
  std::size_t lf = 0;
  for (const char c : out.output()) lf += c == '\n';
  EXPECT_EQ(lf, 6562u);

  EXPECT_EQ(lines[0], "       0       7   32768       5   0.010");
  EXPECT_EQ(lines[1], kTitleText);
  EXPECT_EQ(lines[2],
            "   -9000   -8000   -7000   -6000   -5000   -4000   -3000   -2000   -1000       0");
  EXPECT_EQ(lines[4],
            "    -3.33333333    -3.00000000    -2.66666667    -2.33333333    -2.00000000");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The header is five fields of 8 columns, the title and the integer lines have 80, lines of
    // five values have 5 times 15, and the last line holds three samples, so 45.
    const std::size_t want = i == 0 ? 40 : i <= 3 ? 80 : i < 6561 ? 75 : 45;
    ASSERT_EQ(lines[i].size(), want) << "line " << i + 1;
  }
  EXPECT_EQ(lines[8], f15((*w.WAVE)[0]) + f15((*w.WAVE)[1]) + f15((*w.WAVE)[2]) +
                          f15((*w.WAVE)[3]) + f15((*w.WAVE)[4]));
  EXPECT_EQ(lines[6561], f15((*w.WAVE)[32765]) + f15((*w.WAVE)[32766]) + f15((*w.WAVE)[32767]));
}

TEST(WaveformRecord, RoundTripOfTwoConsecutiveRecords) {
  Written w;
  Stream out(102, "out.dat");
  out.attach_text("");
  write_waveform_record(out, w.TITLE, DT, 7, kNfft, 5, w.IHEAD, w.RHEAD, *w.WAVE, 0);
  Written v;
  // Other values than in the first record, so reading the wrong record cannot pass.
  for (double& x : *v.WAVE) x = -x / 7.0;
  v.TITLE.fill(' ');
  std::memcpy(v.TITLE.data(), "short", 5);
  // Only the first 1001 samples of the full series are written, which leaves a single sample on
  // the last line before the record ends.
  write_waveform_record(out, v.TITLE, 0.005, -3, 1001, 32, v.IHEAD, v.RHEAD, *v.WAVE, 9);

  Stream in(2, "fort.2");
  in.attach_text(out.output());
  // The loop follows the order of writing; the second pass starts wherever the first read left the
  // stream.
  for (const Written* rec : {&w, &v}) {
    Args a;
    a.read(in);
    EXPECT_EQ(a.ISTAT, 0);
    EXPECT_EQ(a.IHD2, rec == &w ? 7 : -3);
    EXPECT_EQ(a.NDATA, rec == &w ? kNfft : 1001);
    EXPECT_EQ(a.IHD4, rec == &w ? 5 : 32);
    EXPECT_EQ(a.DTREC, rec == &w ? 0.01 : 0.005);              // F8.3 keeps three decimals
    EXPECT_EQ(a.title(), std::string(rec->TITLE.data(), 80));  // trailing blanks kept
    EXPECT_EQ(a.IHEAD, rec->IHEAD);
    // Eight decimals leave an error of up to half a unit in the last place, 5e-9; the small excess
    // allows for binary rounding.
    for (int k = 0; k < 20; ++k) EXPECT_NEAR(a.RHEAD[k], rec->RHEAD[k], 5.0001e-9) << k;
    ASSERT_EQ(a.WAVE.size(), static_cast<std::size_t>(a.NDATA));
    for (int k = 0; k < a.NDATA; ++k) {
      ASSERT_NEAR(a.WAVE[k], (*rec->WAVE)[k], 5.0001e-9) << "sample " << k + 1;
    }
  }
  Args end;
  // A read with no record left is reported as a status, which lets a caller loop until the end of
  // the file.
  end.read(in);
  EXPECT_EQ(end.ISTAT, 999);
}

TEST(WaveformRecord, ShortTitleLineReadsPaddedAndIsWrittenAs80Characters) {
  std::string text = record(1, 3);
  // The line shrinks from 80 to 10 characters; the reader must fill the title with blanks and not
  // take characters from the next line.
  text.replace(text.find(kTitleText), 80, "0123456789");
  Stream in(2, "fort.2");
  in.attach_text(text);
  Args a;
  a.read(in);
  ASSERT_EQ(a.ISTAT, 0);
  EXPECT_EQ(a.title(), "0123456789" + std::string(70, ' '));

  Stream out(102, "out.dat");
  out.attach_text("");
  write_waveform_record(out, a.TITLE, a.DTREC, a.IHD2, a.NDATA, a.IHD4, a.IHEAD, a.RHEAD,
                        *a.series(), 0);
  EXPECT_EQ(split_crlf(out.output())[1], "0123456789" + std::string(70, ' '));
}

TEST(WaveformRecord, NonFiniteAndOverflowingValuesAreWrittenAsText) {
  // Fifteen columns with eight decimals leave six places before the point for digits and sign.
  // 1.0e6 and -1.0e5 both need 16 characters and become asterisks, while 999999.99999999 fits
  // exactly.
  Written w;
  (*w.WAVE)[0] = 1.0e6;
  (*w.WAVE)[1] = -1.0e5;
  (*w.WAVE)[2] = 999999.99999999;
  (*w.WAVE)[3] = std::numeric_limits<double>::quiet_NaN();
  (*w.WAVE)[4] = -std::numeric_limits<double>::infinity();
  Stream out(102, "out.dat");
  out.attach_text("");
  write_waveform_record(out, w.TITLE, DT, 0, 5, 0, w.IHEAD, w.RHEAD, *w.WAVE, 123456789);
  const std::vector<std::string> lines = split_crlf(out.output());
  ASSERT_EQ(lines.size(), 9u);
  // The last argument goes into the first header field; its nine digits do not fit 8 columns.
  EXPECT_EQ(lines[0], "********       0       5       0   0.010");
  // NaN and infinity start after one blank and are padded on the right, unlike numbers, which are
  // set to the right.
  EXPECT_EQ(lines[8], std::string(15, '*') + std::string(15, '*') + "999999.99999999" +
                          " NaN           " + " -Infinity     ");
}

TEST(WaveformRecord, WritingAnEmptyRecordGivesOneEmptySampleLine) {
  Written w;
  Stream out(102, "out.dat");
  out.attach_text("");
  write_waveform_record(out, w.TITLE, DT, 0, 0, 0, w.IHEAD, w.RHEAD, *w.WAVE, 0);
  const std::vector<std::string> lines = split_crlf(out.output());
  // Eight lines come before the samples, and a count of zero still writes one empty line. The
  // reader consumes such a line, so leaving it out would shift the records that follow.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[8], "");
  // The series has kNfft elements, so a larger count is refused with an exception and not with a
  // RunStop.
  EXPECT_THROW(
      write_waveform_record(out, w.TITLE, DT, 0, kNfft + 1, 0, w.IHEAD, w.RHEAD, *w.WAVE, 0),
      std::invalid_argument);
}

// ------------------------------------------------------------ reading

// Records of various lengths, each followed by a second record that must be read
// from the line right after the first one. Counts above 32768 cross the point
// where the stored samples end inside a line (32768 = 5·6553 + 3).
TEST(WaveformRecord, ReaderStaysPositionedAtTheNextRecord) {
  // 32769 and 32770 add surplus samples on the line of the last stored one, and 32773 goes on to a
  // further line. 33405 is 5 times 6681 and ends on a full line; 33406 puts one sample on the
  // next.
  for (const int ndata : {1000, 0, -4, 1, 32768, 32769, 32770, 32773, 33405, 33406, 40000}) {
    SCOPED_TRACE("NDATA " + std::to_string(ndata));
    Stream in(2, "fort.2");
    in.attach_text(record(11, ndata) + record(22, 6, [](int k) { return f15(-k); }));
    Args a;
    a.read(in);
    ASSERT_EQ(a.ISTAT, 0);
    // NDATA keeps the count from the header even where fewer samples are stored: 40000 stays 40000
    // while WAVE holds 32768.
    EXPECT_EQ(a.NDATA, ndata);
    EXPECT_EQ(a.IHD2, 11);
    const int stored = std::max(0, std::min(ndata, kNfft));
    ASSERT_EQ(a.WAVE.size(), static_cast<std::size_t>(stored));
    for (int k = 1; k <= stored; ++k) ASSERT_EQ(a.WAVE[k - 1], sample_value(k)) << k;

    Args b;
    b.read(in);
    ASSERT_EQ(b.ISTAT, 0);
    EXPECT_EQ(b.IHD2, 22);
    EXPECT_EQ(b.NDATA, 6);
    ASSERT_EQ(b.WAVE.size(), 6u);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(b.WAVE[k - 1], -k);
  }
}

TEST(WaveformRecord, RecordOf1000SamplesOccupies208Lines) {
  Stream in(2, "fort.2");
  const std::string one = record(1, 1000);
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 208);
  // Read as a sample line, this text would be a conversion error, so the test also shows that the
  // reader does not look ahead.
  in.attach_text(one + "    garbage\n");
  Args a;
  a.read(in);
  EXPECT_EQ(a.ISTAT, 0);
  std::string rest;
  ASSERT_TRUE(in.read_line(rest));
  EXPECT_EQ(rest, "    garbage");
}

TEST(WaveformRecord, ExponentFormAndCrLfLinesRead) {
  std::string text = record(1, 3, [](int k) {
    // The fields use an E exponent, a D exponent with a trailing blank, and a sign with no letter:
    // 1.5-3 means 1.5 times 10 to the power -3, or 0.0015.
    const char* f[] = {"        1.0E-02", "       -0.25D1 ", "          1.5-3"};
    return std::string(f[k - 1]);
  });
  // Replaces the first real header value by a field of the same 15 characters, so the value after
  // it keeps its columns and still reads as 0.5.
  text.replace(text.find(f15(0.25)), 15, "        1.0E-02");
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Stream in(2, "fort.2");
  in.attach_text(crlf);
  Args a;
  a.read(in);
  ASSERT_EQ(a.ISTAT, 0);
  EXPECT_EQ(a.RHEAD[0], 0.01);
  EXPECT_EQ(a.RHEAD[1], 0.5);
  EXPECT_EQ(a.WAVE[0], 0.01);
  EXPECT_EQ(a.WAVE[1], -2.5);
  EXPECT_EQ(a.WAVE[2], 0.0015);
  EXPECT_EQ(a.title(), kTitleText);  // the CR is not part of the title
}

// A failed read sets ISTAT 999; what was read before the failing line holds its value,
// everything after it its default, and the samples not read are zeros.
TEST(WaveformRecord, FailuresLeaveLaterFieldsAtTheirDefaults) {
  const std::string full = record(7, 12);
  // Cuts the text just after its n-th LF. The full text has 11 lines, 8 before the samples and 3
  // for the 12 samples, so n must not exceed 11.
  auto first_lines = [&](int n) {
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i) pos = full.find('\n', pos) + 1;
    return full.substr(0, pos);
  };
  struct Case {
    const char* name;
    std::string text;
    bool header, title, ihead, rhead;  // which parts hold new values
    int samples;                       // samples stored before the failure
  };
  const std::vector<Case> cases = {
      {"empty file", "", false, false, false, false, 0},
      {"header abc", "abc\n" + full.substr(full.find('\n') + 1), false, false, false, false, 0},
      {"end after header", first_lines(1), true, false, false, false, 0},
      {"end after title", first_lines(2), true, true, false, false, 0},
      {"end inside IHEAD", first_lines(3), true, true, false, false, 0},
      {"end after line 4", first_lines(4), true, true, true, false, 0},
      {"end after RHEAD", first_lines(8), true, true, true, true, 0},
      {"end inside samples", first_lines(9), true, true, true, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream in(2, "fort.2");
    in.attach_text(c.text);
    Args a;
    a.read(in);
    EXPECT_EQ(a.ISTAT, 999);
    EXPECT_EQ(a.IHD2, c.header ? 7 : 0);
    EXPECT_EQ(a.NDATA, c.header ? 12 : 0);
    EXPECT_EQ(a.IHD4, c.header ? 5 : 0);
    EXPECT_EQ(a.DTREC, c.header ? 0.01 : 0.0);
    // A title that was never read is 80 zero characters; one read from a short line is filled with
    // blanks.
    EXPECT_EQ(a.title(), c.title ? std::string(kTitleText) : std::string(80, '\0'));
    // The std::string makes this a comparison of text; two plain char pointers would be compared
    // by address.
    if (c.name != std::string("end inside IHEAD")) {
      EXPECT_EQ(a.IHEAD[0], c.ihead ? 101 : 0);
    } else {
      EXPECT_EQ(a.IHEAD[9], 110);  // the first line's values are stored, the rest not
      EXPECT_EQ(a.IHEAD[10], 0);
    }
    EXPECT_EQ(a.IHEAD[19], c.ihead ? 120 : 0);
    EXPECT_EQ(a.RHEAD[19], c.rhead ? 5.0 : 0.0);
    // WAVE takes its size from the header count as soon as the header is read, so an end right
    // after it leaves 12 zeros. Without a header it is empty, and the loop below must not index
    // it.
    ASSERT_EQ(a.WAVE.size(), c.header ? 12u : 0u);
    for (int k = 1; k <= 12 && c.header; ++k) {
      ASSERT_EQ(a.WAVE[k - 1], k <= c.samples ? sample_value(k) : 0.0) << k;
    }
  }
}

TEST(WaveformRecord, HeaderConversionErrorSetsOnlyTheFieldsBeforeIt) {
  Stream in(2, "fort.2");
  // The third field is the count, and a decimal point is not allowed in an integer. The fields
  // after it are well formed but are not stored.
  in.attach_text("       0      17     1.0       5     0.01000000\n");
  Args a;
  a.read(in);
  EXPECT_EQ(a.ISTAT, 999);
  EXPECT_EQ(a.IHD2, 17);  // read before the failing field
  EXPECT_EQ(a.NDATA, 0);
  EXPECT_EQ(a.IHD4, 0);
  EXPECT_EQ(a.DTREC, 0.0);
  EXPECT_TRUE(a.WAVE.empty());
}

TEST(WaveformRecord, EndOfFileAmongSurplusSamplesIsAStatus) {
  std::string text = record(1, 40000);
  // Five fields of 15 characters and an LF make 76. This takes away samples 39996 to 40000, all of
  // them beyond the stored 32768.
  text.resize(text.size() - (5 * 15 + 1));  // drop the last line
  Stream in(2, "fort.2");
  in.attach_text(text);
  Args a;
  a.read(in);
  // Every storable sample has arrived, yet the read fails: the surplus lines belong to the record
  // and must be present.
  EXPECT_EQ(a.ISTAT, 999);
  ASSERT_EQ(a.WAVE.size(), static_cast<std::size_t>(kNfft));
  EXPECT_EQ(a.WAVE[kNfft - 1], sample_value(kNfft));
}

// After the header line a field that is not a number ends the run, whether the
// value would be stored or dropped.
TEST(WaveformRecord, ConversionErrorAfterTheHeaderIsFatal) {
  struct Case {
    const char* name;
    std::string text;
  };
  auto bad_at = [](int bad) {
    // Two decimal points make the field unreadable, and its 15 characters keep the others on the
    // line in place.
    return [bad](int k) { return k == bad ? std::string("      1.2.3    ") : sample(k); };
  };
  std::string bad_ihead = record(1, 5);
  // The replacement is 8 characters like the original, so only the third integer is spoiled.
  bad_ihead.replace(bad_ihead.find("     103"), 8, "    10x3");
  // The bad sample is first a stored one, then a dropped one sharing the line of the last stored
  // sample, then one on a line where all are dropped. Skipping surplus lines without converting
  // them would miss the last.
  const std::vector<Case> cases = {
      {"IHEAD", bad_ihead},
      {"sample 7", record(1, 10, bad_at(7))},
      {"sample 32769, same line as 32768", record(1, 32770, bad_at(32769))},
      {"sample 39000, dropped", record(1, 40000, bad_at(39000))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream in(2, "fort.2");
    in.attach_text(c.text);
    Args a;
    const RunStop stop = test_support::stop_of([&] { a.read(in); });
    EXPECT_EQ(stop.status, kFatalStatus);
    EXPECT_NE(stop.message.find("conversion"), std::string::npos) << stop.message;
    EXPECT_NE(stop.message.find("unit 2"), std::string::npos) << stop.message;
    EXPECT_NE(stop.message.find("fort.2"), std::string::npos) << stop.message;
  }
}

}  // namespace
}  // namespace velmo
