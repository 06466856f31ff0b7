/*
 * Turns a base scenario into a numbered set of scenario texts that differ in start points,
 * hypocentre, rupture velocity or rise time, plus a table of the values used. Option texts are
 * first parsed into VaryOptions; make_variations then builds every text in memory, and vary_main
 * writes the folder and commits it last. Varied values travel as whole thousandths, so the number
 * in a scenario and the one in variations.csv come from the same integer. Positions to edit are
 * found through the parsed nodes of the base, which therefore has to outlive the areas and the
 * frame pointing into it. One generator serves the whole run, so the order of the loops and draws
 * decides what a seed yields.
 */
#include "batch/vary.h"

#include <limits>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "cli/command_line.h"
#include "tool/arithmetic_mode.h"
#include "tool/number_text.h"
#include "tool/tool_error.h"
#include "tool/command_main.h"
#include "tool/toml_text.h"
#include "tool/interruption.h"
#include "tool/marked_directory.h"
#include "batch/hypocentre_grid.h"
#include "tool/same_file.h"
#include "batch/scenario_text.h"
#include "batch/station_table.h"
#include "batch/uniform_draw.h"
#include "source/start_point.h"
#include "source/thousandths.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

std::string line_of(const ScenarioText& s, const toml::node& n) {
  return s.file() + ":" + std::to_string(n.source().begin.line);
}

// One chosen area, seen through the base's parsed table. The pointer does not own the table: an
// AreaNodes is valid only as long as the ScenarioText it was taken from.
struct AreaNodes {
  int number = 0;
  const toml::table* table = nullptr;
  // Filled by chosen_areas only when start points are moved area by area; otherwise these stay at
  // their defaults and must not be used.
  AreaPlacement placement;
  double length = 0, width = 0;
  // The ScenarioText serves only to name the file in an error; the node comes from the base's
  // table, even when a caller passes the copy being edited.
  const toml::node* value_node(const ScenarioText& s, const char* key) const {
    const toml::node* n = table->get(key);
    if (!n)
      throw ToolError(line_of(s, *table) + ": area[" + std::to_string(number) + "]: " + key +
                       " missing");
    return n;
  }
  // An integer in the file is accepted too, since toml++ converts it: length = 12 reads as 12.0.
  double number_of(const ScenarioText& s, const char* key) const {
    const toml::node* n = value_node(s, key);
    if (auto v = n->value<double>()) return *v;
    throw ToolError(line_of(s, *n) + ": area[" + std::to_string(number) + "]: " + key +
                     ": a number was expected");
  }
};

// Value i (from 0) of count evenly spaced ones, in thousandths, rounded to the nearest by adding
// half the divisor before dividing. For 2.6:3.0:3, i = 1 gives 2600 + (2·400·1 + 2) / 4 = 2800.
// Both ends are hit exactly. A single value is the middle of the range, which also avoids dividing
// by count − 1 = 0. Needs count ≥ 1: a count of 0 marks a range to draw from.
std::int64_t grid_value(const ValueRange& r, int i) {
  if (r.count == 1) return r.lo + (r.hi - r.lo) / 2;
  const std::int64_t span = r.hi - r.lo;
  return r.lo + (2 * span * i + (r.count - 1)) / (2 * static_cast<std::int64_t>(r.count - 1));
}

// Puts k thousandths in place of the area's value in this variation's text. The width is checked
// here because a computed start point can outgrow the columns even when every option was accepted.
void set_value(ScenarioText& text, const AreaNodes& area, const char* key, std::int64_t k,
               int variation) {
  if (!fits_f8_3(k))
    throw ToolError("variation " + std::to_string(variation) + ": area[" +
                     std::to_string(area.number) + "]: " + key + " = " + thousandths_text(k) +
                     " does not fit 8 columns with 3 decimals");
  text.replace_value(*area.value_node(text, key), thousandths_text(k));
}

}  // namespace

namespace {

// Rejects combinations that make_variations could not carry out, before the scenario is read. A
// hypocentre grid can still be combined with ranges of rupture velocity and rise time, but not
// with a choice of areas.
void check_vary_options(const VaryOptions& o, bool grid, bool random_values) {
  if (!grid && !o.start_random && !o.rupture_velocity && !o.rise_time &&
      o.hypocentre_along_strike == 0)
    throw ToolError(
        "nothing to vary: give --start-grid, --start-random, --hypocentre-grid, "
        "--rupture-velocity or --rise-time");
  if (o.hypocentre_along_strike > 0 && (grid || o.start_random || !o.areas.empty()))
    throw ToolError(
        "--hypocentre-grid moves every area's start point: not with --start-grid, "
        "--start-random or --areas");
  // A range without :N needs a number of draws as well; --start-random N has already supplied it
  // by this point.
  if (random_values && o.draws < 1)
    throw ToolError("--draws: the number of random draws is needed (at least 1)");
}

// The areas --areas names (all by default), with the nodes a variation changes.
std::vector<AreaNodes> chosen_areas(const ScenarioText& base, const VaryOptions& o, bool placed) {
  const toml::array* area_array = base.table()["area"].as_array();
  if (!area_array || area_array->empty()) throw ToolError(o.scenario + ": no [[area]] to vary");
  std::vector<AreaNodes> areas;
  std::vector<int> chosen = o.areas;
  // No list means every area, numbered from 1 as in the error messages; the array itself is
  // indexed from 0.
  if (chosen.empty())
    for (std::size_t i = 1; i <= area_array->size(); ++i) chosen.push_back(static_cast<int>(i));
  for (int n : chosen) {
    if (n < 1 || static_cast<std::size_t>(n) > area_array->size())
      throw ToolError("--areas: " + std::to_string(n) + ": the scenario has " +
                      std::to_string(area_array->size()) + " areas");
    AreaNodes a;
    a.number = n;
    a.table = (*area_array)[static_cast<std::size_t>(n - 1)].as_table();
    if (!a.table) throw ToolError(o.scenario + ": area[" + std::to_string(n) + "] is not a table");
    // The geometry is demanded only when start points will move, so a scenario lacking these keys
    // can still have its velocity or rise time varied. The values are given by position and must
    // keep the order of AreaPlacement's members.
    if (placed) {
      a.placement = {a.number_of(base, "start_longitude"),
                     a.number_of(base, "start_latitude"),
                     a.number_of(base, "start_depth"),
                     a.number_of(base, "start_along_strike"),
                     a.number_of(base, "start_up_dip"),
                     a.number_of(base, "strike"),
                     a.number_of(base, "dip")};
      a.length = a.number_of(base, "length");
      a.width = a.number_of(base, "width");
    }
    // Called for the error alone: a missing key is reported here, before any variation is built,
    // and the node is looked up again when the value is set.
    if (o.rupture_velocity) a.value_node(base, "rupture_velocity");
    if (o.rise_time) a.value_node(base, "rise_time");
    areas.push_back(a);
  }
  return areas;
}

// Variation k's start point on every area: grid point `point`, or drawn.
void place_start_points(ScenarioText& text, Variation& v, const std::vector<AreaNodes>& areas,
                        const VaryOptions& o, int point, UniformDraw& draw, int k) {
  const bool grid = o.grid_along_strike > 0;
  for (const AreaNodes& a : areas) {
    double hx, hy;
    if (grid) {
      // Points run along strike first. With a 3 x 2 grid, point 4 is i = 1, j = 1; on an area 12
      // long and 8 wide its cell centre is hx = 1.5·12/3 = 6, hy = 1.5·8/2 = 6.
      const int i = point % o.grid_along_strike, j = point / o.grid_along_strike;
      hx = (i + 0.5) * a.length / o.grid_along_strike;
      hy = (j + 0.5) * a.width / o.grid_up_dip;
    } else {
      // Drawn as whole thousandths with both edges of the area included. Each area takes two
      // draws, hx before hy; swapping them would change the results of a given seed.
      hx = from_thousandths(draw.integer(0, to_thousandths(a.length)));
      hy = from_thousandths(draw.integer(0, to_thousandths(a.width)));
    }
    const StartPoint s = move_start_point(a.placement, hx, hy);
    const std::string p = "area" + std::to_string(a.number) + "_";
    // Position, depth and offsets within the fault describe the same point, so they are replaced
    // together; changing one alone would leave the area contradicting itself.
    const std::pair<const char*, std::int64_t> keys[] = {{"start_longitude", s.longitude},
                                                         {"start_latitude", s.latitude},
                                                         {"start_depth", s.depth},
                                                         {"start_along_strike", s.along_strike},
                                                         {"start_up_dip", s.up_dip}};
    for (const auto& [key, value] : keys) {
      set_value(text, a, key, value, k);
      // The area number keeps the columns apart, as in area2_start_depth, because each area has a
      // start point of its own.
      v.values.emplace_back(p + key, thousandths_text(value));
    }
  }
}

// What every variation's text shares: the paths seen from OUT, the moved station
// table, no output directory, the heading.
struct VariationFrame {
  const ScenarioText* base;
  fs::path base_dir, out_dir, base_from_out;
  // Null where the scenario has no sites key; it may also be something other than a string, in
  // which case it is left as it stands and no table is copied.
  const toml::node* sites;
  std::string table_name;
  long long total;
  std::uint64_t seed;
  std::string arithmetic;
};

// [output] arithmetic = "A" in the text: the base's value replaced, else the key added
// before the first key of its [output] table, else an [output] table of its own at the end.
void set_arithmetic(ScenarioText& text, const toml::table& base, const std::string& arithmetic) {
  const std::string pair = "arithmetic = " + toml_string(arithmetic) + "  # velmo vary --arithmetic\n";
  const toml::node* output = base.get("output");  // the base's nodes: they know their lines
  if (!output) return text.append("\n[output]\n" + pair);
  const toml::table* t = output->as_table();
  // An inline table, output = { … }, has no line of its own on which a key could be inserted.
  if (!t || t->is_inline())
    throw ToolError(text.file() + ": [output] is not a table of its own lines: --arithmetic "
                    "cannot set its arithmetic");
  if (const toml::node* a = t->get("arithmetic")) return text.replace_value(*a, toml_string(arithmetic));
  // toml++ walks a table in the order of its key names, not of the file, so the lowest line has to
  // be searched for. Lines count from 1, which leaves 0 free to mean that no key was found.
  std::size_t first = 0;  // the line of the table's first key
  for (auto&& [key, value] : *t)
    if (first == 0 || key.source().begin.line < first) first = key.source().begin.line;
  if (first == 0)
    throw ToolError(text.file() + ": [output] holds no key: --arithmetic cannot place its own");
  text.insert_at_line(first, pair);
}

// Last step for each text, after its values are set. The nodes looked up are the base's, while the
// edits go to the copy. The output directory is dropped because a shared one would send all
// variations to the same place.
void finish_text(ScenarioText& text, const VariationFrame& f, int k) {
  rewrite_file_paths(text, f.base->table(), f.base_dir, f.out_dir);
  if (f.sites && f.sites->is_string()) text.replace_value(*f.sites, toml_string(f.table_name));
  if (const toml::table* output = f.base->table()["output"].as_table())
    for (auto&& [key, value] : *output)
      if (key.str() == "directory")
        text.replace_pair(key, value,
                          "# directory: left out by velmo vary (each variation is "
                          "written beside its file)");
  if (!f.arithmetic.empty()) set_arithmetic(text, f.base->table(), f.arithmetic);
  text.prepend("# Variation " + std::to_string(k) + " of " + std::to_string(f.total) + " of " +
               f.base_from_out.generic_string() + ", made by velmo vary with seed " +
               std::to_string(f.seed) + "; its values are in variations.csv.\n");
}

}  // namespace

// Reads the scenario and its station table but writes nothing: texts, extra files, warnings and
// the list of inputs are returned to the caller. An error in any variation therefore surfaces
// before the output folder is touched.
VaryResult make_variations(const VaryOptions& o) {
  const bool grid = o.grid_along_strike > 0;
  const bool random_values = o.start_random ||
                             (o.rupture_velocity && o.rupture_velocity->count == 0) ||
                             (o.rise_time && o.rise_time->count == 0);
  check_vary_options(o, grid, random_values);
  const ScenarioText base(o.scenario);
  const std::vector<AreaNodes> areas = chosen_areas(base, o, grid || o.start_random);
  const bool hypocentres = o.hypocentre_along_strike > 0;
  SourceModelFault fault;
  if (hypocentres) fault = source_model_fault(base);

  // A dimension that is not varied counts 1, so the nested loops below still pass through it once.
  // With --start-grid 3,2 and --rupture-velocity 2.6:3.0:3 there are 6·3·1·1 = 18 variations.
  const int points = grid         ? o.grid_along_strike * o.grid_up_dip
                     : hypocentres ? o.hypocentre_along_strike * o.hypocentre_down_dip
                                   : 1;
  const int vr_count =
      o.rupture_velocity && o.rupture_velocity->count > 0 ? o.rupture_velocity->count : 1;
  const int tau_count = o.rise_time && o.rise_time->count > 0 ? o.rise_time->count : 1;
  const int draws = random_values ? o.draws : 1;
  const std::string stem = fs::path(o.scenario).stem().string();
  VariationFrame frame{&base,
                       fs::absolute(o.scenario).parent_path().lexically_normal(),
                       fs::absolute(o.out).lexically_normal(),
                       {},
                       base.table().get("sites"),
                       stem + "-sites.csv",
                       static_cast<long long>(points) * vr_count * tau_count * draws,
                       o.seed,
                       o.arithmetic};
  frame.base_from_out =
      fs::absolute(o.scenario).lexically_normal().lexically_relative(frame.out_dir);
  // Numbers are padded to at least three digits, more when the total needs them, so names sort in
  // the order of making: 18 variations of quake.toml run from quake-001 to quake-018. No number is
  // longer than the total, which keeps the padding length below from going negative.
  const int width = std::max<int>(3, static_cast<int>(std::to_string(frame.total).size()));

  VaryResult result;
  if ((grid || o.start_random) && base.table().get("source_model")) {
    result.warnings.push_back(
        o.scenario + " is a source model: " + (grid ? "--start-grid" : "--start-random") +
        " moves each area's start point on its own, so that its areas no longer start as one "
        "rupture from one hypocentre; --hypocentre-grid NX,NY moves the hypocentre and every "
        "area's start point and start time with it");
  }
  // The files read are recorded so that vary_main can refuse an output folder that contains one of
  // them.
  result.inputs.push_back(o.scenario);
  if (frame.sites && frame.sites->is_string()) {
    // A relative path is taken from the scenario's folder; joining with an absolute path yields
    // that path unchanged.
    const fs::path table = frame.base_dir / frame.sites->value<std::string>().value();
    result.inputs.push_back(table.string());
    result.files.emplace_back(frame.table_name,
                              moved_station_table(table, frame.base_dir, frame.out_dir));
  }
  // Created once, outside the loops: a generator seeded anew for each variation would repeat the
  // same draws. Within a variation the start points are drawn first, then rupture velocity, then
  // rise time, and this order is part of what makes a seed reproducible.
  UniformDraw draw(o.seed);
  int k = 0;
  for (int point = 0; point < points; ++point)
    for (int vi = 0; vi < vr_count; ++vi)
      for (int ti = 0; ti < tau_count; ++ti)
        for (int d = 0; d < draws; ++d) {
          ++k;
          // Each variation starts from a fresh copy of the base, so no value carries over from the
          // one before.
          ScenarioText text = base;
          Variation v;
          const std::string number = std::to_string(k);
          v.name = stem + "-" + std::string(static_cast<std::size_t>(width) - number.size(), '0') +
                   number;
          if (grid || o.start_random) place_start_points(text, v, areas, o, point, draw, k);
          if (hypocentres) {
            const auto [hx, hy] = hypocentre_of_cell(fault, o.hypocentre_along_strike,
                                                     o.hypocentre_down_dip, point);
            v.values.emplace_back("hypocentre_x", thousandths_text(hx));
            v.values.emplace_back("hypocentre_y", thousandths_text(hy));
            move_hypocentre(base, text, fault, hx, hy, v.values);
          }
          // Takes one value per variation and gives it to every chosen area, hence a column
          // without an area number. The index matters only for a range with a count; a drawn range
          // has a single pass in its loop, and the draws loop repeats it.
          auto ranged = [&](const std::optional<ValueRange>& r, int index, const char* key) {
            if (!r) return;
            const std::int64_t value =
                r->count > 0 ? grid_value(*r, index) : draw.integer(r->lo, r->hi);
            for (const AreaNodes& a : areas) set_value(text, a, key, value, k);
            v.values.emplace_back(key, thousandths_text(value));
          };
          ranged(o.rupture_velocity, vi, "rupture_velocity");
          ranged(o.rise_time, ti, "rise_time");
          finish_text(text, frame, k);
          v.text = text.text();
          result.variations.push_back(std::move(v));
        }
  return result;
}

namespace {

int parse_count(const std::string& option, const std::string& text, int min) {
  return static_cast<int>(parse_integer(text, option, min, 1000000));
}

// Accepts only numbers that are whole thousandths: 2.65 becomes 2650 and converts back to itself,
// while 2.6505 does not and is refused rather than silently rounded. The size is checked first so
// that the conversion works on a bounded number.
std::int64_t parse_thousandths(const std::string& option, const std::string& text) {
  const double v = parse_number(text, option, "");
  if (std::abs(v) > 1e9) throw ToolError(option + ": " + text + ": does not fit 8 columns");
  const std::int64_t k = to_thousandths(v);
  if (from_thousandths(k) != v) throw ToolError(option + ": " + text + ": at most 3 decimals");
  if (!fits_f8_3(k)) throw ToolError(option + ": " + text + ": does not fit 8 columns");
  return k;
}

// Keeps empty parts, so "3," gives "3" and "" and the second then goes through the number parser
// instead of vanishing. The result holds at least one part, even for an empty text. At the last
// part the length passed to substr is larger than what is left, and substr cuts it to the end.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t next = text.find(sep, at);
    parts.push_back(text.substr(at, next - at));
    if (next == std::string::npos) return parts;
    at = next + 1;
  }
}

// Without :N the count stays 0, the mark for drawing at random: 2.6:3.0 gives {2600, 3000, 0}. A
// written N must be at least 1, so it cannot be mistaken for that mark. LO equal to HI is allowed.
ValueRange parse_range(const std::string& option, const std::string& text) {
  const std::vector<std::string> parts = split(text, ':');
  if (parts.size() < 2 || parts.size() > 3)
    throw ToolError(option + ": " + text + ": LO:HI or LO:HI:N was expected");
  ValueRange r{parse_thousandths(option, parts[0]), parse_thousandths(option, parts[1]), 0};
  if (r.lo > r.hi) throw ToolError(option + ": " + text + ": LO must not exceed HI");
  if (parts.size() == 3) r.count = parse_count(option, parts[2], 1);
  return r;
}

// The option texts as given; "" where not given.
struct VaryTexts {
  std::string start_grid, hypocentre_grid, rupture_velocity, rise_time, draws, areas, seed = "1";
  std::string arithmetic;
  long start_random = 0;
};

// The scenario and the folder go straight into the options; the rest lands in the texts, to be
// interpreted by vary_options_of after parsing. Both objects must therefore live until the command
// line has been parsed.
void declare_vary_options(CommandLine& cli, VaryOptions& o, VaryTexts& t) {
  cli.positional("SCENARIO", o.scenario, "the base scenario file (TOML)");
  cli.text("-o,--out", o.out, "DIR", "the folder of the scenario files", true);
  cli.text("--start-grid", t.start_grid, "NX,NY",
           "the rupture start point of each chosen area at the centres of an NX x NY grid of "
           "cells over the area");
  cli.text("--hypocentre-grid", t.hypocentre_grid, "NX,NY",
           "a scenario of velmo source-model: its hypocentre at the centres of an NX x NY grid "
           "of cells over its fault ([source_model]), every area's start point and start time "
           "recomputed from it");
  cli.integer("--start-random", t.start_random, 0, 1000000,
              "the start point drawn uniformly over each chosen area, N draws (0: off)");
  cli.text("--rupture-velocity", t.rupture_velocity, "LO:HI[:N]",
           "rupture velocity (km/s) drawn uniformly from LO to HI, or N values evenly from LO to "
           "HI; at most 3 decimals");
  cli.text("--rise-time", t.rise_time, "LO:HI[:N]",
           "rise time (s) drawn uniformly from LO to HI, or N values evenly from LO to HI; at "
           "most 3 decimals");
  cli.text("--draws", t.draws, "N", "random draws per grid combination (--start-random N sets it)");
  cli.text("--seed", t.seed, "S", "the seed of the random draws, a whole number of 0 or more (default 1)");
  cli.text("--areas", t.areas, "LIST", "the areas varied, numbered from 1, comma-separated (default: all)");
  cli.text("--arithmetic", t.arithmetic, "exact|fast",
           "[output] arithmetic of every variation (velmo run --arithmetic); default: the base's");
}

// Completes the options, which already hold the scenario and the folder. Only the form of each
// text and conflicts between start-point options are checked here; whether an area number exists
// is known once chosen_areas has the scenario.
VaryOptions vary_options_of(VaryOptions o, const VaryTexts& t) {
  if (!t.arithmetic.empty()) o.arithmetic = arithmetic_mode("--arithmetic", t.arithmetic);
  if (!t.start_grid.empty()) {
    const std::vector<std::string> p = split(t.start_grid, ',');
    if (p.size() != 2) throw ToolError("--start-grid: " + t.start_grid + ": NX,NY was expected");
    o.grid_along_strike = parse_count("--start-grid", p[0], 1);
    o.grid_up_dip = parse_count("--start-grid", p[1], 1);
  }
  if (!t.hypocentre_grid.empty()) {
    const std::vector<std::string> p = split(t.hypocentre_grid, ',');
    if (p.size() != 2)
      throw ToolError("--hypocentre-grid: " + t.hypocentre_grid + ": NX,NY was expected");
    o.hypocentre_along_strike = parse_count("--hypocentre-grid", p[0], 1);
    o.hypocentre_down_dip = parse_count("--hypocentre-grid", p[1], 1);
  }
  o.start_random = t.start_random > 0;
  if (!t.rupture_velocity.empty()) o.rupture_velocity = parse_range("--rupture-velocity", t.rupture_velocity);
  if (!t.rise_time.empty()) o.rise_time = parse_range("--rise-time", t.rise_time);
  if (!t.draws.empty()) o.draws = parse_count("--draws", t.draws, 1);
  o.seed = static_cast<std::uint64_t>(
      parse_integer(t.seed, "--seed", 0, std::numeric_limits<long>::max()));
  if (!t.areas.empty())
    for (const std::string& p : split(t.areas, ',')) o.areas.push_back(parse_count("--areas", p, 1));
  // Must be refused here: place_start_points would follow the grid and ignore the request for
  // random points.
  if (o.start_random && o.grid_along_strike > 0)
    throw ToolError("--start-grid and --start-random: give one of them");
  // The N of --start-random becomes the number of draws. Giving --draws as well is accepted only
  // when it names the same number: 5 with 5 passes, 5 with 10 is an error.
  if (t.start_random > 0) {
    if (o.draws > 0 && o.draws != t.start_random)
      throw ToolError("--draws " + std::to_string(o.draws) + " and --start-random " +
                      std::to_string(t.start_random) + " disagree");
    o.draws = static_cast<int>(t.start_random);
  }
  return o;
}

}  // namespace

// Returns nothing when the command line asks for no further work, and vary_main then ends with
// status 0. A malformed option value is turned into a usage error under the program's name.
std::optional<VaryOptions> parse_vary_options(const std::vector<std::string>& args) {
  VaryOptions o;
  VaryTexts t;
  CommandLine cli("velmo vary",
                  "Writes variations of a scenario file (rupture start points, rupture velocity, "
                  "rise time) into a folder, with variations.csv of their values.",
                  "velmo vary quake.toml -o study --start-grid 3,2 --rupture-velocity 2.6:3.0:3");
  declare_vary_options(cli, o, t);
  if (cli.parse(args)) return std::nullopt;
  try {
    return vary_options_of(o, t);
  } catch (const ToolError& e) {
    usage_error(cli.program(), e.what());
  }
}

int vary_main(const std::vector<std::string>& args) {
  return command_main("velmo vary", std::cerr, [&] {
    const std::optional<VaryOptions> options = parse_vary_options(args);
    if (!options) return 0;
    const VaryOptions& o = *options;
    const VaryResult result = make_variations(o);
    for (const std::string& w : result.warnings) std::cerr << "velmo vary: warning: " << w << '\n';
    const std::vector<Variation>& variations = result.variations;
    // Checked before the directory is opened for writing, since committing replaces what the
    // folder held.
    if (const std::string input = input_inside(output_target(o.out), result.inputs);
        !input.empty())
      throw ToolError(o.out + ": holds the input " + input +
                      ", which replacing it would remove; choose another -o; nothing written");
    MarkedDirectory dir(output_target(o.out), ".velmo-vary", "velmo vary output directory",
                        "velmo vary");
    for (const auto& [name, text] : result.files) dir.write(name, text);
    std::string csv = "file";
    // The header is taken from the first variation alone, so every variation has to list the same
    // values in the same order or the columns would shift.
    for (const auto& [column, value] : variations.front().values) csv += "," + column;
    csv += "\n";
    for (const Variation& v : variations) {
      // Asked before each file, so a long set can be stopped partway, before commit() is reached.
      stop_if_interrupted();
      dir.write(v.name + ".toml", v.text);
      csv += v.name + ".toml";
      for (const auto& [column, value] : v.values) csv += "," + value;
      csv += "\n";
    }
    dir.write("variations.csv", csv);
    // Comes after the last write, so the scenarios, the station table and variations.csv appear
    // together as one finished set.
    dir.commit();
    std::cout << variations.size() << " scenarios in " << o.out << " (values in "
              << (fs::path(o.out) / "variations.csv").string() << ")\n";
    return 0;
  });
}

}  // namespace velmo
