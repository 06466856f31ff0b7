// The readers of the distribution formats, one per format (formats/<name>_reader.cpp).
//
// Each takes the file's name (for messages) and its whole content, and returns the
// record as the file holds it (formats/raw_record.h). A file that does not follow
// its format's layout is a FormatError "FILE:LINE: what was expected" (text
// formats) or "FILE:byte N: what was expected" (binary formats). `channel` picks
// one channel of a file that holds several ("" = the only one; several and none
// picked is an error naming them).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/import_record.h"
#include "formats/raw_record.h"

namespace velmo {

RawRecord read_knet(const std::string& file, std::string_view content);
RawRecord read_cosmos(const std::string& file, std::string_view content,
                      const std::string& channel);
RawRecord read_at2(const std::string& file, std::string_view content);
RawRecord read_esm(const std::string& file, std::string_view content);
RawRecord read_sac(const std::string& file, std::string_view content);
RawRecord read_mseed(const std::string& file, std::string_view content, const std::string& channel);
// One or two columns (time, value) separated by blanks or commas; `#` comments and
// one header line allowed. One column needs `dt`.
RawRecord read_columns(const std::string& file, std::string_view content, std::optional<double> dt);
// Record `index` (1 = first) of a waveform-record file; its title and header
// blocks come along in `carried`.
RawRecord read_velmo(const std::string& file, std::string_view content, int index);

// CSMIP / DMG volume 1 or 2: every channel of a station in one file; `channel` is
// a channel's number in file order (1 = first) or its code (HNN, HNE, HNZ, HN1, ...).
RawRecord read_csmip(const std::string& file, std::string_view content, const std::string& channel);
// GeoNet New Zealand V1A/V2A: three channels a file; `channel` as for read_csmip.
RawRecord read_geonet(const std::string& file, std::string_view content,
                      const std::string& channel);
// USGS SMC: one component a file.
RawRecord read_smc(const std::string& file, std::string_view content);
// Taiwan CWA (CWB) ASCII: three channels in columns (1 U, 2 N, 3 E).
RawRecord read_cwa(const std::string& file, std::string_view content, const std::string& channel);
// Turkey AFAD (NSMN) ASCII: three channels in columns (1 N-S, 2 E-W, 3 U-D).
RawRecord read_afad(const std::string& file, std::string_view content, const std::string& channel);
// Chile RENADIC (.v1): channels of time-value pairs; `channel` as for read_csmip.
RawRecord read_renadic(const std::string& file, std::string_view content,
                       const std::string& channel);
// Mexico UNAM "archivo estandar de aceleracion": channels in columns, mapped by
// their orientation words; `channel` as for read_csmip.
RawRecord read_unam(const std::string& file, std::string_view content, const std::string& channel);
// Iran BHRC (.V1): three channels (L, V, T) a file; `channel` as for read_csmip.
RawRecord read_bhrc(const std::string& file, std::string_view content, const std::string& channel);
// USC volume 1: channels of time-value pairs at uneven times; `channel` as for read_csmip.
RawRecord read_usc(const std::string& file, std::string_view content, const std::string& channel);

// The format a content is in, or "" when none matches (tried in the order of
// kReadFormats, tool/names.h).
std::string detect_format(std::string_view content);

}  // namespace velmo
