/*
 * Holds one shared Layout for each kind of line in a waveform record and writes lines through
 * them. Each layout is a function-local static built on the first call, so
 * records/waveform_record.cpp can bind references to them while its own globals initialize, in
 * whatever order the files start up.
 */
#include "records/waveform_layout.h"

namespace velmo {

const Layout& waveform_header_read_layout() {
  static const Layout l("(4I8,F15.8)");
  return l;
}

const Layout& waveform_header_write_layout() {
  static const Layout l("(4I8,F8.3)");
  return l;
}

const Layout& waveform_title_layout() {
  static const Layout l("(20A4)");
  return l;
}

const Layout& waveform_int_header_layout() {
  static const Layout l("(10I8)");
  return l;
}

const Layout& waveform_value_layout() {
  static const Layout l("(5F15.8)");
  return l;
}

// Leaves end_record() to the caller, so that header and samples count as one record when a failed
// write is cut back.
void write_waveform_header(Stream& IUNIT, std::int32_t IHD1, std::int32_t IHD2, std::int32_t NDATA,
                           std::int32_t IHD4, double DTREC, const Title& TITLE,
                           const IntHeader& IHEAD, const RealHeader& RHEAD,
                           DtrecColumns columns) {
  write_fields(IUNIT,
               columns == DtrecColumns::F8_3 ? waveform_header_write_layout()
                                             : waveform_header_read_layout(),
               {value(IHD1), value(IHD2), value(NDATA), value(IHD4), value(DTREC)});
  write_fields(IUNIT, waveform_title_layout(), {text_values(TITLE.data(), 20, 4)});
  write_fields(IUNIT, waveform_int_header_layout(), {values(std::span<const std::int32_t>(IHEAD))});
  write_fields(IUNIT, waveform_value_layout(), {values(std::span<const double>(RHEAD))});
}

void format_value_lines(Stream& IUNIT, std::span<const double> VALUES) {
  // Twelve values give lines of 5, 5 and 2.
  write_fields(IUNIT, waveform_value_layout(), {values(VALUES)});
}

}  // namespace velmo
