// Waveform records written as files in standard formats (SAC, miniSEED, AT2, CSV).
//
// Every record is an acceleration in cm/s² sampled at DTREC. Files are named
// NETWORK.STATION..CHANNEL with the ending .sac, .mseed, .at2 or .csv.
#pragma once

#include <string>
#include <vector>

#include "formats/import_record.h"

namespace velmo {

struct Station {
  std::string name;
  double lon = 0, lat = 0;
};

struct ExportOptions {
  std::vector<std::string> formats;  // sac|mseed|at2|csv
  std::vector<Station> stations;     // in record order; empty: S001, S002, ...
  std::string network;               // network code ("" = "XX")
  // Channel code: one for every record, one per record, or one per component
  // ("HNN,HNE": records 1, 3, ... HNN, records 2, 4, ... HNE).
  std::string channel = "HNX";
  std::string start;                 // ISO-8601 UTC time of the first sample, or ""
};

// Reads a station list: lines "name,lon,lat" (one header line and # comments
// allowed); names of letters, digits, '-' and '_'. Throws FormatError.
std::vector<Station> read_stations(const std::string& file);

// Writes each record of the waveform-record file into dir (+ records.json), under
// the lock of dir (tool/output_lock.h). Two records that would get one file name are
// refused before anything is written, naming both. Throws FormatError (refused) or
// ToolError (a failed write, status 2). `source`: how records.json names the input
// ("" = waveform_file as given; a run names its records.dat as it will be once in place).
void export_records(const std::string& waveform_file, const std::string& dir,
                    const ExportOptions& options, const std::string& source = "");

}  // namespace velmo
