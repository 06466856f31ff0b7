// Waveform records written as files in standard formats (SAC, miniSEED, AT2, CSV).
//
// Every record read is an acceleration in cm/s² sampled at DTREC; it is written as that
// acceleration, or as the velocity (cm/s) or displacement (cm) the report integrates
// (tool/motion.h). Files are named by the record's identifier NET.STA.LOC.CHA (SEED
// codes, formats/seed_codes.h: refused, never cut) with the ending .sac, .mseed, .at2 or
// .csv; stations.xml beside them holds the stations and channels, records.json lists the
// files (formats/export_listing.h). A record's channel: --channel, else the station's
// `channel`, else from the station's azimuth (vertical), else HNX (orientation unknown).
// A record's orientation: the station's, else the one its channel code says (HNZ
// vertical, HNN 0°, HNE 90°), else unknown (left out of stations.xml and SAC).
// Times: the first sample's time to the format's resolution, rounded: 0.1 ms in miniSEED
// (BTIME), 1 ms in records.json and stations.xml; SAC keeps it (formats/sac_file.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/import_record.h"
#include "formats/sac_file.h"

namespace velmo {

struct Station {
  std::string name;  // the site's name
  std::string code;  // SEED station code; "" = the name, which must then be a valid code
  // Degrees and metres; unset: the record header's (RHEAD(1..3)), where it holds them.
  std::optional<double> lon, lat, elevation;
  std::string channel;            // "" = see the top
  std::optional<double> azimuth;  // degrees clockwise from north, of a horizontal
  bool vertical = false;
};

struct ExportOptions {
  std::vector<std::string> formats;  // sac|mseed|at2|csv
  std::vector<Station> stations;     // in record order; empty: S001, S002, ...
  std::string network;               // network code ("" = "XX")
  // Channel code: one for every record, one per record, or one per component
  // ("HNN,HNE": records 1, 3, ... HNN, records 2, 4, ... HNE).
  std::string channel;               // "" = each station's (see the top)
  std::string start;                 // ISO-8601 UTC time of the first sample, or ""
  // The first sample's time where `start` is empty (else the record header's).
  std::optional<std::int64_t> start_us;
  SacEvent event;                         // the SAC event headers
  std::string quantity = "acceleration";  // acceleration|velocity|displacement
  // stations.xml's Created: the run's time; SOURCE_DATE_EPOCH (whole seconds) when set
  // overrides it; neither: when the waveform-record file was last written.
  std::optional<std::int64_t> created_us;
  std::string event_name;  // the AT2 files' event ("" = each record's title)
  bool synthetic = false;  // a run's records: the AT2 files say "VELMO SYNTHETIC RECORD"
  std::string stations_source = "--stations";  // where `stations` came from, for messages
};

extern const std::array<std::string_view, 3> kExportQuantities;

// The station code and channel code a record of `st` is exported with where no
// --channel is given (see the top): NET.STA.LOC.CHA's STA and CHA.
std::string export_station_code(const Station& st);
std::string export_channel_code(const Station& st);

// Reads a station table (tool/station_table.h): columns name, station, longitude,
// latitude, elevation, channel, azimuth (positional: name,lon,lat); names of letters,
// digits, '-' and '_'. Throws FormatError.
std::vector<Station> read_stations(const std::string& file);

// Writes each record of the waveform-record file into dir (+ stations.xml, records.json),
// under the lock of dir (tool/output_lock.h). A code that breaks the SEED rules, or two
// records that would get one identifier, are refused before anything is written. Throws
// FormatError (refused) or ToolError (a failed write, status 2). `source`: how
// records.json names the input ("" = waveform_file as given; a run names its records.dat
// as it will be once in place). Returns the warnings (a station's given place more than
// 1 km from its record header's).
std::vector<std::string> export_records(const std::string& waveform_file, const std::string& dir,
                                        const ExportOptions& options, const std::string& source = "");

}  // namespace velmo
