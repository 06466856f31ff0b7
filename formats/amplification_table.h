// Site amplification tables (frequency in Hz, factor) brought onto the synthesis grid.
//
// The grid: 16385 values, value k (0-based) at frequency k·DF (DF of core/grid.h),
// 0 Hz to the Nyquist frequency of the 32768-sample grid. Between two table rows
// the factor is interpolated linearly in log frequency and log factor; below the
// first frequency the first factor is held, above the last the last.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/import_record.h"

namespace velmo {

// Reads the table file and returns the 16385 values; throws FormatError
// ("FILE:LINE: what was expected").
std::vector<double> import_amplification(const std::string& table);
// The same from the table's text (`file` names it in messages).
std::vector<double> amplification_from_text(const std::string& file, std::string_view content);

// A fort.1 record's text (CR LF lines): header "(I5,F10.6,I5)" with `number`, DF
// and NFREC = values.size(), the title "(20A4)", the values "(5F15.8)".
std::string spectrum_record_text(std::string_view title, std::span<const double> values,
                                 std::int32_t number = 1);

}  // namespace velmo
