// Variations of a scenario: velmo vary.
//
// Each variation is the base scenario file with some values replaced in its text
// (comments and layout kept): the rupture start point of the chosen areas, their
// rupture velocity and their rise time. Values are whole thousandths (km, km/s,
// s, degrees) that fit an F8.3 field. Relative paths of the base (sites, records,
// amplification tables, also those of a station table, which the variations
// share as a copy) are rewritten relative to the output directory, and [output]
// directory is commented out, so that every variation runs where it lies.
//
// The variations are the combinations, in this order (the last varies fastest),
// of: the start grid's points (rows up dip, the points of a row along strike) or the
// hypocentre grid's (a scenario of velmo source-model: rows down dip over its fault,
// every area's start point and start time following, batch/hypocentre_grid.h),
// the rupture velocity's grid values, the rise time's grid values, and the random
// draws. Random values are drawn from one UniformDraw seeded with `seed`, file by
// file, in this order within a file: for each chosen area its start point's
// distance along strike, then up dip; then the rupture velocity; then the rise
// time (one value of each for all chosen areas).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

struct ValueRange {
  std::int64_t lo = 0, hi = 0;  // thousandths
  int count = 0;                // 0: drawn uniformly; n ≥ 1: n values evenly from lo to hi
};

struct VaryOptions {
  std::string scenario;
  std::string out;
  int grid_along_strike = 0, grid_up_dip = 0;  // --start-grid NX,NY (0: off)
  int hypocentre_along_strike = 0, hypocentre_down_dip = 0;  // --hypocentre-grid NX,NY
  bool start_random = false;                   // --start-random N
  std::optional<ValueRange> rupture_velocity, rise_time;
  int draws = 0;  // random draws per grid combination
  std::uint64_t seed = 1;
  std::vector<int> areas;  // 1-based; empty = every area
  std::string arithmetic;  // --arithmetic: [output] arithmetic of every variation; "" = the base's
};

struct Variation {
  std::string name;                                         // file name without .toml
  std::vector<std::pair<std::string, std::string>> values;  // column, value text
  std::string text;                                         // the scenario file
};

struct VaryResult {
  std::vector<Variation> variations;
  // Other files for the output directory: the station table, when the base has
  // one, as "STEM-sites.csv" with its file names moved (station_table.h).
  std::vector<std::pair<std::string, std::string>> files;  // name, text
  std::vector<std::string> warnings;                       // for standard error
  std::vector<std::string> inputs;  // the files read: the scenario, its station table
};

// Reads the base scenario and builds every variation; throws ToolError.
VaryResult make_variations(const VaryOptions& options);

// The command line `velmo vary SCENARIO.toml -o DIR [OPTIONS]`; nullopt where --help
// was printed. A usage error is a ToolError (status 1).
std::optional<VaryOptions> parse_vary_options(const std::vector<std::string>& args);
int vary_main(const std::vector<std::string>& args);

}  // namespace velmo
