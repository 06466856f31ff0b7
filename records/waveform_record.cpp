#include "records/waveform_record.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace velmo {

namespace {

const Layout kHeaderRead("(4I8,F15.8)");
const Layout kHeaderWrite("(4I8,F8.3)");
const Layout kTitle("(20A4)");
const Layout kIntBlock("(10I8)");
const Layout kValues("(5F15.8)");

constexpr std::size_t kPerLine = 5;               // values on one line of kValues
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

void read_waveform_record(Stream& IUNIT, Title& TITLE, double& DTREC, std::int32_t& IHD2,
                          std::int32_t& NDATA, std::int32_t& IHD4, IntHeader& IHEAD,
                          RealHeader& RHEAD, Series& WAVE, std::int32_t& ISTAT) {
  WAVE.fill(0.0);
  ISTAT = kRead;

  std::int32_t first = 0;  // the first header integer is converted and forgotten
  if (read_fields(IUNIT, kHeaderRead,
                  {item(first), item(IHD2), item(NDATA), item(IHD4), item(DTREC)},
                  kReturnBoth) != ReadOutcome::Success) {
    ISTAT = kFailed;
    return;
  }
  // From here on only end of file comes back; a conversion error ends the run.
  if (read_fields(IUNIT, kTitle, {title_items(TITLE)}, kReturnEof) != ReadOutcome::Success ||
      read_fields(IUNIT, kIntBlock, {item(std::span<std::int32_t>(IHEAD))}, kReturnEof) !=
          ReadOutcome::Success ||
      read_fields(IUNIT, kValues, {item(std::span<double>(RHEAD))}, kReturnEof) !=
          ReadOutcome::Success ||
      read_value_block(IUNIT, WAVE, NDATA) != ReadOutcome::Success) {
    ISTAT = kFailed;
  }
}

void write_waveform_record(Stream& IUNIT, const Title& TITLE, double DTREC, std::int32_t IHD2,
                           std::int32_t NDATA, std::int32_t IHD4, const IntHeader& IHEAD,
                           const RealHeader& RHEAD, const Series& WAVE, std::int32_t IHD1) {
  if (NDATA > kNfft) {
    throw std::invalid_argument("write_waveform_record: NDATA " + std::to_string(NDATA) +
                                " exceeds " + std::to_string(kNfft) + " samples");
  }
  const std::size_t count = NDATA > 0 ? static_cast<std::size_t>(NDATA) : 0;
  write_fields(IUNIT, kHeaderWrite,
               {value(IHD1), value(IHD2), value(NDATA), value(IHD4), value(DTREC)});
  write_fields(IUNIT, kTitle, {text_values(TITLE.data(), 20, 4)});
  write_fields(IUNIT, kIntBlock, {values(std::span<const std::int32_t>(IHEAD))});
  write_fields(IUNIT, kValues, {values(std::span<const double>(RHEAD))});
  write_fields(IUNIT, kValues, {values(std::span<const double>(WAVE).first(count))});
  IUNIT.end_record();
}

}  // namespace velmo
