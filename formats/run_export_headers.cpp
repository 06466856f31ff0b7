/*
 * Copies a run's export header fields into the form run.json keeps and back again, times going as
 * ISO 8601 text one way and microseconds the other. A later export first finds the run.json next
 * to its waveform file, then turns that into options.
 */
#include "formats/run_export_headers.h"

#include <filesystem>

#include "formats/utc_time.h"

namespace velmo {

RunRecordHeaders record_headers_of(const ExportOptions& o) {
  RunRecordHeaders h;
  if (o.event.origin_us) h.origin_utc = iso8601_us(*o.event.origin_us);
  if (o.start_us) h.first_sample_utc = iso8601_us(*o.start_us);
  h.event_longitude = o.event.longitude;
  h.event_latitude = o.event.latitude;
  h.event_depth_km = o.event.depth_km;
  h.mw = o.event.magnitude_mw;
  // The braces fill the stored record by position, so their order must match its member order.
  // Stations keep their order, which ties them to the waveform records.
  for (const Station& s : o.stations)
    h.records.push_back({s.name, s.code, s.channel, s.lon, s.lat, s.elevation, s.azimuth,
                         s.vertical});
  return h;
}

ExportOptions export_options_of(const RunJson& run) {
  ExportOptions o;
  o.synthetic = true;
  o.event_name = run.title;
  o.created_us = parse_iso8601(run.start_utc);
  // Title and creation time are set before this return, so a run without record headers still
  // supplies both.
  if (!run.record_headers) return o;
  const RunRecordHeaders& h = *run.record_headers;
  o.start_us = parse_iso8601(h.first_sample_utc);
  o.event.origin_us = parse_iso8601(h.origin_utc);
  o.event.longitude = h.event_longitude;
  o.event.latitude = h.event_latitude;
  o.event.depth_km = h.event_depth_km;
  o.event.magnitude_mw = h.mw;
  for (const RunRecordStation& r : h.records) {
    Station s;
    s.name = r.name;
    s.code = r.station;
    s.channel = r.channel;
    s.lon = r.longitude;
    s.lat = r.latitude;
    s.elevation = r.elevation;
    s.azimuth = r.azimuth;
    s.vertical = r.vertical;
    o.stations.push_back(s);
  }
  return o;
}

std::optional<RunJson> run_json_beside(const std::string& waveform_file) {
  const std::filesystem::path file(waveform_file);
  // A bare file name has an empty parent path, so this becomes plain "run.json" in the working
  // directory.
  const std::filesystem::path beside = file.parent_path() / "run.json";
  std::error_code ec;
  // With the error code given, a path that cannot be examined counts as no run.json instead of
  // throwing.
  if (!std::filesystem::is_regular_file(beside, ec)) return std::nullopt;
  RunJson run = read_run_json_file(beside.string());
  if (!run.record_headers || run.records != file.filename().string()) return std::nullopt;
  return run;
}

}  // namespace velmo
