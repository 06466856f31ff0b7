// The lines of a waveform record, as every reader and writer of one lays them out.
//
// Header: "(4I8,F15.8)" read; written "(4I8,F8.3)" by the synthesis (its output file)
// and "(4I8,F15.8)" by the importers (the records they put into a fort.2) — IHD1, IHD2,
// NDATA, IHD4, DTREC;
// title "(20A4)"; IHEAD "(10I8)"; RHEAD "(5F15.8)"; then the samples "(5F15.8)", five
// to a line, the last line holding what is left. Lines end in CR LF (records/stream.h).
#pragma once

#include <cstdint>
#include <span>

#include "records/fields.h"
#include "records/stream.h"
#include "records/title.h"

namespace velmo {

const Layout& waveform_header_read_layout();
const Layout& waveform_header_write_layout();
const Layout& waveform_title_layout();
const Layout& waveform_int_header_layout();
const Layout& waveform_value_layout();  // RHEAD and the samples
constexpr int kValuesPerLine = 5;
// The largest magnitude an F15.8 sample field holds of either sign (-99999.99999999 takes
// all 15 columns); a larger one is written as asterisks and reads back as no number.
constexpr double kLargestSampleValue = 99999.99999999;

// The columns of DTREC in a written header line.
enum class DtrecColumns { F8_3, F15_8 };

// Writes the four lines before the samples: header, title, IHEAD, RHEAD.
void write_waveform_header(Stream& IUNIT, std::int32_t IHD1, std::int32_t IHD2, std::int32_t NDATA,
                           std::int32_t IHD4, double DTREC, const Title& TITLE,
                           const IntHeader& IHEAD, const RealHeader& RHEAD,
                           DtrecColumns columns = DtrecColumns::F8_3);

// Writes VALUES as sample lines. Lines split at multiples of kValuesPerLine, so the
// lines of a series written in parts that start at such multiples are the lines of the
// whole; an empty span writes one empty line, as an empty list of values does.
void format_value_lines(Stream& IUNIT, std::span<const double> VALUES);

}  // namespace velmo
