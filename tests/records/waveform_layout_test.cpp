// The waveform layout's pieces as the threaded writer uses them: a series formatted in
// parts that start at multiples of five values and joined gives the lines of the whole,
// and header plus lines give write_waveform_record's record.
#include "records/waveform_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "records/waveform_record.h"

namespace velmo {
namespace {

TEST(WaveformLayout, PartsAtMultiplesOfFiveJoinIntoTheWholeRecord) {
  auto WAVE = std::make_unique<Series>();
  for (int k = 0; k < kNfft; ++k) (*WAVE)[k] = (k % 613 - 300) * 0.987654321;
  Title TITLE;
  std::memset(TITLE.data(), 'T', TITLE.size());
  IntHeader IHEAD{};
  RealHeader RHEAD{};
  for (int k = 0; k < 20; ++k) IHEAD[k] = 3 * k, RHEAD[k] = k / 7.0;

  Stream whole(102, "out.dat");
  whole.attach_text("");
  write_waveform_record(whole, TITLE, DT, 4, kNfft, 2, IHEAD, RHEAD, *WAVE, 0);

  for (const std::vector<int>& cut : std::vector<std::vector<int>>{
           {0, kNfft}, {0, 5, 10, 32765, kNfft}, {0, 6555, 13110, 19665, 26220, kNfft}}) {
    Stream out(102, "out.dat");
    out.attach_text("");
    write_waveform_header(out, 0, 4, kNfft, 2, DT, TITLE, IHEAD, RHEAD);
    for (std::size_t i = 0; i + 1 < cut.size(); ++i) {
      Stream part(102, "out.dat");
      part.attach_text("");
      format_value_lines(part, std::span<const double>(*WAVE).subspan(cut[i], cut[i + 1] - cut[i]));
      out.write_block(part.output());
    }
    out.end_record();
    EXPECT_TRUE(out.output() == whole.output()) << cut.size() - 1 << " parts";
  }
}

// The two spellings of DTREC in a written header line; the reader takes both.
TEST(WaveformLayout, HeaderLineWithDtrecInEightOrFifteenColumns) {
  IntHeader IHEAD{};
  RealHeader RHEAD{};
  const Title TITLE = title_of("imported");
  struct Case {
    DtrecColumns columns;
    const char* line;
  };
  const Case cases[] = {{DtrecColumns::F8_3, "       0       7       3       5   0.010"},
                        {DtrecColumns::F15_8, "       0       7       3       5     0.01000000"}};
  for (const Case& c : cases) {
    Stream out(2, "fort.2");
    out.attach_text("");
    write_waveform_header(out, 0, 7, 3, 5, 0.01, TITLE, IHEAD, RHEAD, c.columns);
    format_value_lines(out, std::vector<double>{1.5, -2.25, 3.0});
    const std::string& text = out.output();
    EXPECT_EQ(text.substr(0, text.find("\r\n")), c.line);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8 + 1);  // 8 header lines, 1 of samples

    Stream in(2, "fort.2");
    in.attach_text(text);
    const WaveformRecord r = read_waveform_record(in);
    EXPECT_EQ(r.ISTAT, 0);
    EXPECT_EQ(r.DTREC, 0.01);
    EXPECT_EQ(r.TITLE, TITLE);
    EXPECT_EQ(r.WAVE, (std::vector<double>{1.5, -2.25, 3.0}));
  }
}

}  // namespace
}  // namespace velmo
