// The waveform layout's pieces as the threaded writer uses them: a series formatted in
// parts that start at multiples of five values and joined gives the lines of the whole,
// and header plus lines give write_waveform_record's record.
#include "records/waveform_layout.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace velmo
