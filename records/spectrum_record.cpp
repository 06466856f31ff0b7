/*
 * Reads and writes records made of a header line, a title line and a block of values, using the
 * shared field layouts. A failed read shows up as ISTAT 999, and the arguments filled before the
 * failure keep their new values.
 */
#include "records/spectrum_record.h"

#include <span>

#include "records/fields.h"
#include "records/waveform_layout.h"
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

void write_spectrum_header(Stream& IUNIT, std::int32_t NUMBER, const Title& TITLE, double DFREC,
                           std::int32_t NFREC) {
  write_fields(IUNIT, kHeader, {value(NUMBER), value(DFREC), value(NFREC)});
  write_fields(IUNIT, kTitle, {text_values(TITLE.data(), 20, 4)});
}

// The count in the header comes from the span itself, so the two cannot disagree.
void write_spectrum_record(Stream& IUNIT, std::int32_t NUMBER, const Title& TITLE, double DFREC,
                           std::span<const double> SVAL) {
  write_spectrum_header(IUNIT, NUMBER, TITLE, DFREC, static_cast<std::int32_t>(SVAL.size()));
  format_value_lines(IUNIT, SVAL);
  IUNIT.end_record();
}

}  // namespace velmo
