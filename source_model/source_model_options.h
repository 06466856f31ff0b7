// The options of velmo source-model, from the command line and from a TOML file
// (--from SOURCE.toml: the same names with '_' for '-', at the top of the file or in
// a [source_model] table, as velmo source-model writes it into a scenario). A value
// on the command line wins over the file's.
//
// Conventions. Lengths and depths in km, angles in degrees, M0 in N·m, density in
// g/cm³, velocities in km/s. Positions on the fault are (x, y) in km: x along strike
// from the origin's edge, y down dip from the upper edge. Every refusal is a
// UsageError whose `where` names the option ("--width") or the file's line and key.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmo {

struct UsageError : std::runtime_error {
  UsageError(const std::string& where, const std::string& what, bool command_line)
      : std::runtime_error(where.empty() ? what : where + ": " + what),
        command_line(command_line) {}
  bool command_line;  // the refusal is of the command line (the help then helps)
};

using Pair = std::array<double, 2>;

struct SourceModelOptions {
  std::string output;  // -o SCENARIO.toml
  bool force = false;
  std::string sites;  // --sites: a station table, or a scenario (*.toml)
  Pair origin{};      // LON, LAT
  double strike = 0, dip = 0;
  std::optional<double> length;  // absent with a magnitude: S(M0)/W
  std::optional<double> width, top_depth;
  std::optional<Pair> seismogenic_depth;  // TOP, BOTTOM
  std::optional<double> mw, moment;
  double density = 2.7, shear_velocity = 3.5, q0 = 100.0, q_exponent = 0.7;
  std::optional<int> asperities;
  std::vector<double> asperity_ratio;  // empty: the default shares
  std::vector<Pair> asperity_at;       // empty: the default places
  std::optional<Pair> hypocentre;
  double element_size = 2.0;
  std::optional<double> rake;         // deg, written into the scenario for the models
  std::string rise_time = "scaling";  // or "recipe": 0.5 W/Vr per area
  bool keep_size = false;             // a fault far from S(M0) is built all the same
  std::optional<std::int64_t> rupture_jitter;  // the seed: every element an area of its own
  std::string from;
  // Where each given value came from, by option name without dashes ("width"):
  // "--width" or "SOURCE.toml:3: width", for the messages of later checks.
  std::vector<std::pair<std::string, std::string>> origins;
  std::string where(const std::string& name) const;
};

// The help text (usage, every option with its unit and default, an example).
std::string source_model_help();

// Parses the arguments (after "source-model"); nullopt when help was asked (and
// printed to `out`). Throws UsageError.
std::optional<SourceModelOptions> parse_source_model_options(const std::vector<std::string>& args,
                                                             std::string& help_out);

}  // namespace velmo
