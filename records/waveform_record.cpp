#include "records/waveform_record.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace velmo {

namespace {

const Layout& kHeaderRead = waveform_header_read_layout();
const Layout& kTitle = waveform_title_layout();
const Layout& kIntBlock = waveform_int_header_layout();
const Layout& kValues = waveform_value_layout();

constexpr std::size_t kPerLine = kValuesPerLine;  // values on one line of kValues
constexpr std::size_t kScratch = 128 * kPerLine;  // surplus values taken per read

constexpr std::int32_t kRead = 0;
constexpr std::int32_t kFailed = 999;

ReadItem title_items(Title& TITLE) {
  return text_items(TITLE.data(), 20, 4);
}

}  // namespace

ReadOutcome read_value_block(Stream& IUNIT, std::span<double> DEST, std::int32_t COUNT) {
  const std::size_t count = COUNT > 0 ? static_cast<std::size_t>(COUNT) : 0;
  if (count <= DEST.size()) {
    return read_fields(IUNIT, kValues, {item(DEST.first(count))}, kReturnEof);
  }
  // More values than DEST holds. Every read starts on a new line, so the first one
  // also takes the rest of the line that holds the last stored value, and each
  // later one takes whole lines; the surplus goes to a scratch buffer.
  std::array<double, kScratch> scratch;
  std::size_t left = count - DEST.size();
  std::size_t take = std::min(left, kScratch - DEST.size() % kPerLine);
  ReadOutcome outcome = read_fields(
      IUNIT, kValues, {item(DEST), item(std::span<double>(scratch).first(take))}, kReturnEof);
  left -= take;
  while (outcome == ReadOutcome::Success && left > 0) {
    take = std::min(left, kScratch);
    outcome =
        read_fields(IUNIT, kValues, {item(std::span<double>(scratch).first(take))}, kReturnEof);
    left -= take;
  }
  return outcome;
}

WaveformRecord read_waveform_record(Stream& IUNIT) {
  WaveformRecord r;
  r.ISTAT = kRead;
  std::int32_t first = 0;  // the first header integer is converted and forgotten
  if (read_fields(IUNIT, kHeaderRead,
                  {item(first), item(r.IHD2), item(r.NDATA), item(r.IHD4), item(r.DTREC)},
                  kReturnBoth) != ReadOutcome::Success) {
    r.ISTAT = kFailed;
    return r;
  }
  r.WAVE.assign(static_cast<std::size_t>(std::clamp(r.NDATA, 0, kNfft)), 0.0);
  // From here on only end of file comes back; a conversion error ends the run.
  if (read_fields(IUNIT, kTitle, {title_items(r.TITLE)}, kReturnEof) != ReadOutcome::Success ||
      read_fields(IUNIT, kIntBlock, {item(std::span<std::int32_t>(r.IHEAD))}, kReturnEof) !=
          ReadOutcome::Success ||
      read_fields(IUNIT, kValues, {item(std::span<double>(r.RHEAD))}, kReturnEof) !=
          ReadOutcome::Success ||
      read_value_block(IUNIT, r.WAVE, r.NDATA) != ReadOutcome::Success) {
    r.ISTAT = kFailed;
  }
  return r;
}

void write_waveform_record(Stream& IUNIT, const Title& TITLE, double DTREC, std::int32_t IHD2,
                           std::int32_t NDATA, std::int32_t IHD4, const IntHeader& IHEAD,
                           const RealHeader& RHEAD, const Series& WAVE, std::int32_t IHD1) {
  if (NDATA > kNfft) {
    throw std::invalid_argument("write_waveform_record: NDATA " + std::to_string(NDATA) +
                                " exceeds " + std::to_string(kNfft) + " samples");
  }
  const std::size_t count = NDATA > 0 ? static_cast<std::size_t>(NDATA) : 0;
  write_waveform_header(IUNIT, IHD1, IHD2, NDATA, IHD4, DTREC, TITLE, IHEAD, RHEAD);
  format_value_lines(IUNIT, std::span<const double>(WAVE).first(count));
  IUNIT.end_record();
}

}  // namespace velmo
