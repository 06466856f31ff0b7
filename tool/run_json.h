// run.json: what a run ran, on what, and how it ended; one writer and one reader.
//
// Units: degrees (longitude, latitude, rake), km (distances, depths), cm/s² (peaks),
// m/s (vs30). Optional
// values are null in the file. Record numbers count from 1 in the order of the
// records file. `status` is one of "finished", "finished with failed outputs"
// (an export or the report could not be written) and "stopped" (one of the
// synthesis's checks stopped the run).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tool/utf8_text.h"  // utf8_problem: run.json's texts are UTF-8

namespace velmo {

enum class RunStatusKind { Finished, FinishedWithFailedOutputs, Stopped };

const char* run_status_text(RunStatusKind status);

struct RunStopInfo {  // where and why the run stopped
  int site = 0;   // from 1
  std::string name;
  std::optional<std::string> component;
  int record = 0;  // from 1
  std::string message;
  int records_written = 0;
};

struct RunFileDigest {
  std::string file;    // absolute
  std::string sha256;  // "" when it could not be read
};

struct RunComponent {
  std::optional<std::string> component;
  std::optional<double> azimuth;
  std::optional<int> record;
  std::optional<double> pga_cm_s2;
  std::optional<int> amplification;  // index into RunJson::amplifications, from 0
};

// One of the run's distinct amplification factors, sampled for its figure: the
// spectrum record's title and the factor at grid frequencies 1/24 octave apart from
// 0.1 Hz to the grid's last (Hz).
struct RunAmplification {
  std::string title;
  std::vector<double> frequency_hz, factor;
};

struct RunSite {
  std::string name;
  double longitude = 0.0;
  double latitude = 0.0;
  double distance_km = 0.0;  // to the nearest area
  int components = 1;  // 1 or 2
  std::optional<int> record;        // the first of its records written
  std::optional<double> pga_cm_s2;  // the largest of its components
  std::vector<RunComponent> component_records;
  // The site's metrics (source/fault_metrics.h), km; absent in older files.
  std::optional<double> rrup_km, rjb_km, rx_km, ry0_km, rhypo_km, repi_km;
  std::optional<double> vs30;              // m/s; absent: no model comparison
  std::optional<double> east_km, north_km;  // in the source's map frame
  // A site without a record of its own: the site whose record gave its phase, and how
  // far away that site is (km); written only for such a site.
  std::optional<std::string> phase_from;
  std::optional<double> phase_from_km;
};

struct RunMapPoint {
  double east_km = 0.0, north_km = 0.0;
};

struct RunArea {  // one area of the source
  double mw = 0.0;
  std::optional<double> rake;              // deg; absent: the scenario's
  std::vector<RunMapPoint> corners;        // its surface projection, in order
  RunMapPoint top_edge[2];                 // the projection of its upper edge
};

// The source's metrics. The map frame is km east and north of the epicentre, each
// point placed from the surface point above its area's start point by the area's
// strike, dip and extent.
struct RunSource {
  double mw = 0.0;
  double hypocentre_longitude = 0.0, hypocentre_latitude = 0.0, hypocentre_depth_km = 0.0;
  double ztor_km = 0.0;
  std::optional<double> rake;  // deg; absent: unspecified mechanism
  std::vector<RunArea> areas;
};

struct RunAreaSize {  // how an area's size was given, and the moment the run used
  std::string key;         // "moment" (dyne·cm), "moment_nm" (N·m) or "mw"
  double given = 0.0;      // the value as given
  double moment_dyne_cm = 0.0;
};

struct RunPart {  // the exports or the report of a run
  std::optional<std::string> directory;  // null when not written
  std::vector<std::string> formats;      // the exports' formats
  std::string index;                     // the report's index page
  std::string error;                     // why it failed, or ""
};

// One record of records.dat as the run's exports name it (a standalone export of the
// run's records.dat takes the same). station, channel: "" = the exports' defaults.
struct RunRecordStation {
  std::string name, station, channel;
  std::optional<double> longitude, latitude, elevation;  // degrees, m
  std::optional<double> azimuth;                         // deg; unset: not known
  bool vertical = false;
};

// What the exports of records.dat say of the event and of each record, in the order
// of records.dat. Times ISO-8601 UTC to the microsecond.
struct RunRecordHeaders {
  std::string origin_utc, first_sample_utc;
  std::optional<double> event_longitude, event_latitude, event_depth_km, mw;
  std::vector<RunRecordStation> records;
};

struct RunJson {
  std::string version;
  RunStatusKind status = RunStatusKind::Finished;
  bool status_given = true;  // read: whether the file has a "status"
  std::optional<RunStopInfo> stop;
  std::string title;
  RunFileDigest scenario;
  std::vector<RunFileDigest> inputs;
  int threads = 1;
  std::string arithmetic = "exact";  // "exact" or "fast" (velmo run --arithmetic)
  std::string start_utc, end_utc;
  std::string records = "records.dat";  // read: "" when the file does not say
  std::string measures;  // "measures.csv" when the run kept measures, not records ("")
  std::optional<std::string> legacy_parameter_file, legacy_answers;  // set when written
  std::string legacy_not_fitting;  // the first value not fitting, when not written
  std::vector<RunSite> sites;
  std::vector<RunAreaSize> area_sizes;  // one per area, in the scenario's order
  std::optional<RunPart> exports, report;
  std::vector<std::string> warnings;
  std::optional<RunSource> source;  // absent in older files
  std::vector<std::string> gmpe;    // the report's models ([output] gmpe)
  std::optional<RunRecordHeaders> record_headers;  // absent in older files
  std::vector<RunAmplification> amplifications;  // absent in older files
};

// The file's text (two-space indented JSON and a line break). Throws ToolError
// when a text is not valid UTF-8 or a distance is not finite (the run's check
// refuses both before anything is computed).
std::string run_json_text(const RunJson& run);

// Reads `path`; throws ToolError (status 1) "PATH: sites[2].distance_km: a number
// was expected, found null" on a value of the wrong kind (fields left out keep
// their defaults; NaN for the numbers of a site); read as tool/input_file.h reads (status
// 1 for what is no regular file or too large, 2 when the system cannot read it).
RunJson read_run_json_file(const std::string& path);
// The same on the file's text; `file` names it in the messages.
RunJson run_json_from_text(const std::string& text, const std::string& file);


}  // namespace velmo
