// The headers of a run's exports, kept in its run.json (tool/run_json.h), so that a
// standalone `velmo export-records` of the run's records.dat writes what the run's own
// exports hold: names, station codes, channels, places, orientations, the event, the
// first sample's time (origin time − 10 s − the hypocentral area's start) and Created.
#pragma once

#include <optional>
#include <string>

#include "formats/export_records.h"
#include "tool/run_json.h"

namespace velmo {

// What run.json keeps of OPTIONS (the stations in record order, the start, the event).
RunRecordHeaders record_headers_of(const ExportOptions& options);

// The options of a run's exports from its run.json: its record headers, its title as the
// AT2 event, its start time as Created. Without record headers: none but those two.
ExportOptions export_options_of(const RunJson& run);

// The run.json beside WAVEFORM_FILE when it describes that file (its `records` names
// it and it has record headers), else nothing. Throws ToolError for a run.json there
// that cannot be read.
std::optional<RunJson> run_json_beside(const std::string& waveform_file);

}  // namespace velmo
