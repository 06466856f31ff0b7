// A scenario: the described earthquake, the sites and the output of one run.
//
// Conventions. Units are those of the legacy files: km, km/s, g/cm³, dyne·cm, s,
// degrees (east longitude and north latitude positive). Every path is absolute or
// relative to the current directory once read (the scenario file's own relative
// paths are resolved against its directory). Each value keeps the short name it
// has in the fixed-column files in the key tables below, which also give each
// key's unit and its range check (the same limits as the parameter file's checks).
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

struct MediumValues {
  double density = 0, shear_velocity = 0, q0 = 0, q_exponent = 0;  // RHO BETA Q0 QN
};

struct AreaValues {
  double start_longitude = 0, start_latitude = 0, start_depth = 0;         // HLON HLAT HDEP
  double length = 0, width = 0;                                            // FLEN FWID
  double start_along_strike = 0, start_up_dip = 0;                         // HX HY
  double strike = 0, dip = 0;                                              // STRIKE DIP
  double moment = 0, rupture_velocity = 0, rise_time = 0, start_time = 0;  // M0 VR TAU TSHIFT
  std::int64_t elements_along_strike = 0, elements_along_dip = 0, superposition = 0;  // NL NW NSUP
  int line = 0;  // where the area's table starts in the scenario file
  // How the area's size was given: `moment` (dyne·cm, as M0), `moment_nm` (N·m) or
  // `mw`, and the value given; `moment` above is what the run uses (M0 = 1e7 × the
  // moment in N·m, and that = 10^(1.5 Mw + 9.1)).
  std::string size_key = "moment";
  double size_given = 0;
  std::optional<double> rake;  // deg in [−180, 180]; absent: the scenario's
};

// Where a site's observed record comes from.
struct RecordSource {
  std::string file;
  std::string format;   // "" = "auto"; "velmo" with `legacy`
  bool legacy = false;  // record `index` of a waveform-record file, used as its lines stand
  int index = 1;
  std::string units, channel, inventory;
  double start = 0.0;
  std::optional<double> dt;  // s: the sampling interval of one-column text
  std::string title;  // "" = the importer's
  std::optional<std::int32_t> ihd2,
      ihd4;  // its second and fourth header integers (importer's when absent)
};

// Where a site's amplification factor comes from.
// Profile: a soil profile's file; Vs30: the generic profile of `vs30` (m/s); both
// made by `method` ("sh" or "quarter-wavelength", sites/profile_amplification.h).
struct AmplificationSource {
  enum Kind { Table, Constant, Legacy, Profile, Vs30 } kind = Constant;
  std::string file;  // Table: a table file; Legacy: a spectrum-record file (fort.1); Profile
  int index = 1;     // Legacy: which record, 1 for the first
  double constant = 1.0;
  double vs30 = 0.0;
  std::string method = "sh";
};

// A site without a record of its own takes the phase of another site's record:
// `site` by name, or the nearest site with a record of its own (`among` those
// named, when given) within `max_km` (no limit when absent). The donor's record
// sources (one component or two, with their azimuths) become the site's once
// resolved (scenario/phase_donors.h).
struct PhaseFrom {
  std::string site;  // "" with nearest
  bool nearest = false;
  std::optional<double> max_km;
  std::vector<std::string> among;
  int line = 0;      // of the key
  std::string key;   // "site[3].phase_from" or "phase_from" (a station table's column)
  // Once resolved: the donor and its distance (km, tool/place_distance.h).
  std::string donor;
  double distance_km = 0.0;
};

// One horizontal component of a site: its observed record (whose phase it takes)
// and its amplification factor.
struct ComponentValues {
  std::string label;              // "" for a site of one component; "h1", "h2"
  std::optional<double> azimuth;  // deg clockwise from north, for two components
  RecordSource record;
  AmplificationSource amplification;
  int record_line = 0, amplification_line = 0;  // lines of those keys (0: the site's)
  std::string record_key = "record", amplification_key = "amplification";  // for messages
  bool amplification_of_h1 = false;  // h2 with one amplification for both components
};

struct SiteValues {
  std::string name;
  double longitude = 0, latitude = 0;
  double level_factor = 1.0;  // SFAC
  bool nonlinear = false;
  double onset = 0, time_scale = 0, damping = 0;  // TNL FRATIO DAMP
  std::vector<ComponentValues> components;        // one, or two (h1 then h2)
  std::string origin;                             // "FILE:LINE" of the site's definition
  std::string key;  // "site[3]" for messages; "" for a row of a station table
  std::optional<double> vs30;  // m/s; absent: no model comparison for the site
  std::string station;  // SEED station code of the exports; "" = the name
  std::string channel;  // channel code of a one-component site's exports; "" = HNX
  bool place_from_record = false;  // a table row leaving longitude and latitude empty
  std::optional<PhaseFrom> phase_from;  // in place of record/records
};

struct OutputValues {
  std::string directory;  // resolved; never empty after reading
  int directory_line = 0;  // the line of `directory`; 0: the default, beside the scenario
  std::vector<std::string> formats;
  bool report = true;
  std::vector<std::string> gmpe;  // the report's ground-motion models ("bssa14", ...)
  std::string keep = "records";  // or "measures" (tool/keep_mode.h)
  std::string arithmetic = "exact";  // or "fast" (tool/arithmetic_mode.h)
};

struct Scenario {
  std::string file;  // the scenario file as given
  std::string title;
  MediumValues medium;
  std::vector<AreaValues> areas;
  std::vector<SiteValues> sites;
  std::string sites_file;  // the station table, when sites come from one
  OutputValues output;
  std::vector<std::string> warnings;  // e.g. a column of the station table not read
  std::optional<double> rake;  // deg in [−180, 180]; absent: unspecified mechanism
  std::string origin_time;  // ISO 8601 UTC of the rupture start; "" = 2000-01-01T00:00:00Z
};

// One problem found in a scenario: "FILE:LINE: KEY: WHAT".
struct ScenarioProblem {
  std::string file;
  int line = 0;
  std::string key;
  std::string what;
  std::string text() const;
};

// The keys of the medium and area tables, with the legacy short name, the unit and
// the check of each (docs/scenario.md's table of keys is this one).
// Beyond the check, every number has a range (lowest to highest, both taken) wide enough
// for any earthquake and narrow enough that the synthesis's records stay finite numbers.
enum class Check { Finite, Positive, NonNegative, Count };
struct RealKey {
  const char* key;
  const char* short_name;
  const char* unit;
  Check check;
  double MediumValues::*medium = nullptr;
  double AreaValues::*area = nullptr;
  std::int64_t AreaValues::*count = nullptr;
  double lowest = -HUGE_VAL, highest = HUGE_VAL;
};
extern const std::vector<RealKey> kMediumKeys;
extern const std::vector<RealKey> kAreaKeys;

// The record formats of [output] formats.
extern const std::vector<std::string> kOutputFormats;

// Reads and checks a scenario file. Every problem found is appended to `problems`;
// the scenario is complete only when none was found. Files named by the scenario
// are not opened here (see scenario_inputs.h), except the station table. `base`: the
// folder its relative paths are resolved against; "" for the file's own folder.
Scenario read_scenario(const std::string& file, std::vector<ScenarioProblem>& problems,
                       const std::string& base = "");

// The nearest of `known` to `name` (edit distance), for "did you mean" hints.
std::string nearest_key(const std::string& name, const std::vector<std::string>& known);

}  // namespace velmo
