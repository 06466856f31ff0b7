// Observed records in the distribution formats, brought onto the synthesis grid.
//
// Conventions. Every sample of an ImportedRecord is an acceleration in cm/s²
// (1 g = 980.665 cm/s², 1 m/s² = 100 cm/s², 1 gal = 1 cm/s²) on the 0.01 s grid,
// sample k (0-based) at k·0.01 s after the record's first sample (after
// ImportOptions::start); at most kNfft (32768) samples. Header positions
// (1-based, as docs/formats.md counts them; unknown values are the system's usual 0 / 0.0):
//   IHEAD(1)     the record's number in its file (1 for the first; set by the
//                command, 1 from import_record)
//   IHEAD(2..7)  year, month, day, hour, minute, second of the first sample (UTC)
//   IHEAD(8)     the sample count
//   IHEAD(9)     samples per second of the source, rounded
//   IHEAD(10)    millisecond of the first sample
//   RHEAD(1..3)  station longitude, latitude (degrees), elevation (m)
//   RHEAD(4)     the source's own sampling interval (s)
//   RHEAD(5)     the factor the source's values were multiplied by to give cm/s²;
//                0.0 when they were taken as they are (already in cm/s²)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tool/tool_error.h"

#include "formats/raw_record.h"
#include "records/title.h"

namespace velmo {

struct ImportOptions {
  std::string format = "auto";  // auto|knet|cosmos|at2|esm|sac|mseed|columns|velmo
  std::string units;            // "" = as the file says; g|m/s2|cm/s2|gal|counts
  std::string inventory;        // StationXML path for miniSEED in counts
  std::string channel;          // channel code where a file holds several
  std::optional<double> dt;     // sampling interval (s) of one-column text
  double start = 0.0;           // seconds skipped at the beginning
  std::string title;            // overrides the built title when not empty
  int index = 1;                // format velmo: which record of a waveform-record file (1 = first)
};

// One record ready for a fort.2: samples in cm/s² on the 0.01 s grid (at most 32768).
struct ImportedRecord {
  std::string title;  // at most 80 characters
  std::int32_t IHD2 = 0, IHD4 = 0;
  IntHeader IHEAD{};
  RealHeader RHEAD{};
  std::vector<double> samples;
  std::vector<std::string> warnings;  // e.g. the record-too-long line
  bool header_carried = false;        // IHD2, IHD4, IHEAD, RHEAD as a waveform record held them
};

// Thrown by every reader: what() is "FILE:LINE: what was expected" (or
// "FILE:byte N: ..." for binary formats); the tools' one error, input refused.
struct FormatError : ToolError {
  explicit FormatError(const std::string& message) : ToolError(message, kExitRefused) {}
};

ImportedRecord import_record(const std::string& file, const ImportOptions& options);

// The two steps of import_record. First the record as its file holds it, its samples
// multiplied to cm/s² on the file's own sampling (`raw.dt`), the first `start` seconds
// dropped; then that record brought onto the grid with its title and header.
struct SourceRecord {
  RawRecord raw;          // samples in cm/s²; raw.unit is the file's (or --units) unit
  std::string format;     // the format read ("auto" resolved)
  double applied = 0.0;   // RHEAD(5): the factor applied, 0.0 for none
  std::size_t skipped = 0;  // source samples dropped by `start`
};
SourceRecord read_source_record(const std::string& file, const ImportOptions& options);
ImportedRecord import_source_record(const std::string& file, const ImportOptions& options,
                                    SourceRecord source);

// The largest record file read. A record is cut to what the grid takes (kNfft samples of
// 0.01 s, 327.68 s) plus the resampling's 20 s margin, so its source holds at most
// kMostSourceSamples samples at the shortest interval taken (0.0001 s); in a file of at
// most three components of them, at 40 bytes a sample (the widest text layouts, a time
// column with each value), rounded up to MiB: 398 MiB. A file larger than that is no
// record and is refused before it is read; a waveform-record file (format "velmo") may
// hold `index` such records before the one taken.
inline constexpr std::size_t kMostSourceSamples = 3'476'800;  // (327.68 s + 20 s) / 0.0001 s
inline constexpr std::size_t kLargestRecordFile =
    (3 * kMostSourceSamples * 40 + (std::size_t{1} << 20) - 1) & ~((std::size_t{1} << 20) - 1);
std::size_t record_file_bound(int index);

// The orientation of a record's component as its file (or its miniSEED record's
// inventory) gives it: the azimuth the reader finds (SAC CMPAZ, COSMOS orientation,
// StationXML Azimuth and Dip), K-NET/KiK-net's direction (N-S 0°, E-W 90°, U-D
// vertical), else the last letter of its channel code (N 0°, E 90°, Z vertical).
// Unknown: no azimuth and not vertical. Degrees clockwise from north. Its place
// likewise: the reader's (or the inventory's) latitude, longitude (degrees) and
// elevation (m), or a waveform record's RHEAD(1..3) where they are not 0. Throws
// FormatError as import_record does.
struct RecordDescription {
  std::optional<double> azimuth;
  bool vertical = false;
  std::optional<double> latitude, longitude, elevation;
};
RecordDescription record_description(const std::string& file, const ImportOptions& options);

// The fixed-column text of one waveform record exactly as a fort.2 / output file
// holds it (CR LF lines): IHD1 0, DTREC 0.01, NDATA the sample count.
std::string waveform_record_text(const ImportedRecord& record);

}  // namespace velmo
