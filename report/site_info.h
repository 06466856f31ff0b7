// What the report knows of the sites behind the records.
//
// A site is one record, or two consecutive records (its horizontal components 1
// and 2). The information comes from velmo run's run.json beside the output file,
// from a stations table (--stations), or from nothing: then every record is a
// site of its own (or, with --pairs, every two consecutive records), named by
// its title. Longitude and latitude in degrees, distance in km; NaN when unknown.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "report/record_file.h"
#include "tool/run_json.h"

namespace velmo {

struct SiteInfo {
  std::string name;  // empty when unknown
  double longitude = std::numeric_limits<double>::quiet_NaN();
  double latitude = std::numeric_limits<double>::quiet_NaN();
  double distance_km = std::numeric_limits<double>::quiet_NaN();
  int components = 1;  // records of the site: 1, or 2 for a pair
  std::vector<std::string> component_names;  // run.json's ("h1", "h2"); empty when unknown
};

// The file's run.json: "run.json" in the directory of `records_file`, used when
// it exists and its "records" names that file (or is absent). Its "sites" give,
// in order, each site's "name", "longitude", "latitude", "distance_km" and
// "components" (1 or 2). Throws InputError (line of run.json, with `file` set to
// its path) when the file is not such JSON.
struct RunInfo {
  std::string file;      // the run.json read
  bool stopped = false;  // "status" is "stopped": the records of the later sites may be missing
  std::vector<SiteInfo> sites;
  RunJson json;  // the whole file
};
std::optional<RunInfo> read_run_json(const std::string& records_file);

// A stations table (tool/station_table.h): columns name, longitude, latitude and
// an optional distance_km, named by a header or in that order without one.
// Throws InputError naming the line.
std::vector<SiteInfo> read_stations_csv(const std::string& path);

// Error in a file other than the one being reported on.
struct SiteFileError : InputError {
  std::string file;
  SiteFileError(std::string f, long line, const std::string& what)
      : InputError(line, what), file(std::move(f)) {}
};

}  // namespace velmo
