#include "records/spectrum_record.h"

#include <span>

#include "records/fields.h"
#include "records/waveform_record.h"

namespace velmo {

namespace {

const Layout kHeader("(I5,F10.6,I5)");
const Layout kTitle("(20A4)");

}  // namespace

void read_spectrum_record(Stream& IUNIT, Title& TITLE, double& DFREC, std::int32_t& NFREC,
                          HalfSpectrum& SVAL, std::int32_t& ISTAT) {
  ISTAT = 0;
  std::int32_t first = 0;  // converted and forgotten
  if (read_fields(IUNIT, kHeader, {item(first), item(DFREC), item(NFREC)}, kReturnBoth) !=
      ReadOutcome::Success) {
    ISTAT = 999;
    return;
  }
  // SVAL is not cleared: only SVAL(1..NFREC) changes.
  if (read_fields(IUNIT, kTitle, {text_items(TITLE.data(), 20, 4)}, kReturnEof) !=
          ReadOutcome::Success ||
      read_value_block(IUNIT, SVAL, NFREC) != ReadOutcome::Success) {
    ISTAT = 999;
  }
}

}  // namespace velmo
