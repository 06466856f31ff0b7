/*
 * Turns one scenario file into many, by combining start points, rupture velocities, rise times and
 * random draws. parse_vary_options reads the options, make_variations builds each text in memory
 * from a copy of the base scenario, and vary_main writes the files and an index of the values.
 * Varied quantities are handled as whole thousandths, so the number written in a scenario and in
 * the index is the same. One generator serves the whole set, so the order of the draws is part of
 * what a seed means.
 */
#include "batch/vary.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "tool/tool_error.h"
#include "tool/command_main.h"
#include "tool/toml_text.h"
#include "tool/interruption.h"
#include "tool/marked_directory.h"
#include "batch/option_value.h"
#include "batch/scenario_text.h"
#include "batch/station_table.h"
#include "batch/uniform_draw.h"
#include "source/start_point.h"
#include "source/thousandths.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

// Gives the file:line prefix of error messages, from the position the TOML parser stored with the
// node.
std::string line_of(const ScenarioText& s, const toml::node& n) {
  return s.file() + ":" + std::to_string(n.source().begin.line);
}

// One chosen area with pointers into the base scenario's table, so that ScenarioText must outlive
// it. placement, length and width are filled in when start points are varied and stay at their
// defaults otherwise.
struct AreaNodes {
  int number = 0;
  const toml::table* table = nullptr;
  AreaPlacement placement;
  double length = 0, width = 0;
  // A missing key has no position of its own, so the error points to the line of the area's table.
  const toml::node* value_node(const ScenarioText& s, const char* key) const {
    const toml::node* n = table->get(key);
    if (!n)
      throw ToolError(line_of(s, *table) + ": area[" + std::to_string(number) + "]: " + key +
                       " missing");
    return n;
  }
  double number_of(const ScenarioText& s, const char* key) const {
    const toml::node* n = value_node(s, key);
    // The conversion also takes a TOML integer, so a length of 20 works like 20.0.
    if (auto v = n->value<double>()) return *v;
    throw ToolError(line_of(s, *n) + ": area[" + std::to_string(number) + "]: " + key +
                     ": a number was expected");
  }
};

// Spreads count values evenly over the range, both ends included, rounding to the nearest
// thousandth. For 2000 to 3000 with count 4, i = 1 gives (2000 + 3) / 6 = 333, so 2333, and i = 3
// gives exactly 3000. Index i runs from 0 to count - 1.
std::int64_t grid_value(const ValueRange& r, int i) {
  // A single value is the middle of the range. This case also keeps the divisor below from being
  // 0.
  if (r.count == 1) return r.lo + (r.hi - r.lo) / 2;
  const std::int64_t span = r.hi - r.lo;
  return r.lo + (2 * span * i + (r.count - 1)) / (2 * static_cast<std::int64_t>(r.count - 1));
}

// Keys whose string values are file names, in any table of the scenario.
bool names_a_file(std::string_view key) {
  for (std::string_view k : {"record", "amplification", "file", "inventory", "h1", "h2"})
    if (key == k) return true;
  return false;
}

// Walks the base scenario's tree and edits the copied text, so the tree is not changed during the
// walk. The file keys are recognised at any depth, inside arrays of tables too.
void rewrite_paths(ScenarioText& text, const toml::node& node, const fs::path& from,
                   const fs::path& to) {
  if (const toml::table* t = node.as_table()) {
    for (auto&& [key, value] : *t) {
      if (const auto* s = value.as_string(); s && names_a_file(key.str())) {
        const std::string moved = moved_path(s->get(), from, to);
        // A path that reads the same from both folders keeps its original spelling and quotes.
        if (moved != s->get()) text.replace_value(value, toml_string(moved));
      } else {
        rewrite_paths(text, value, from, to);
      }
    }
  } else if (const toml::array* a = node.as_array()) {
    for (const toml::node& v : *a) rewrite_paths(text, v, from, to);
  }
}

// Both draws and computed start points pass through here, so a value too wide for the fixed column
// stops the command, naming the variation and area.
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

// A range without a count, or a random start point, needs a number of draws. Fixed values do not,
// and make_variations then uses 1.
void check_vary_options(const VaryOptions& o, bool grid, bool random_values) {
  if (!grid && !o.start_random && !o.rupture_velocity && !o.rise_time)
    throw ToolError(
        "nothing to vary: give --start-grid, --start-random, --rupture-velocity or --rise-time");
  if (random_values && o.draws < 1)
    throw ToolError("--draws: the number of random draws is needed (at least 1)");
}

// The areas --areas names (all by default), with the nodes a variation changes.
std::vector<AreaNodes> chosen_areas(const ScenarioText& base, const VaryOptions& o, bool placed) {
  // Checks the base scenario once, before any variation is built. Keys are demanded just for what
  // is varied, so a scenario may lack those of the other options.
  const toml::array* area_array = base.table()["area"].as_array();
  if (!area_array || area_array->empty()) throw ToolError(o.scenario + ": no [[area]] to vary");
  std::vector<AreaNodes> areas;
  std::vector<int> chosen = o.areas;
  // Areas are numbered from 1, as in --areas and the messages; the array index below is one less.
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
    if (placed) {
      // Filled by position, so the order must stay that of the fields of AreaPlacement.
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
    // The returned node is not used. The call is there to throw if the key is missing.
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
      // The point number runs along strike first. With a 4 by 2 grid, point 5 has i = 1 and j = 1.
      const int i = point % o.grid_along_strike, j = point / o.grid_along_strike;
      // Adding 0.5 puts the point in the middle of its cell, never on an edge: i = 1 of 4 on a
      // length of 20 gives 7.5.
      hx = (i + 0.5) * a.length / o.grid_along_strike;
      hy = (j + 0.5) * a.width / o.grid_up_dip;
    } else {
      // Drawn in whole thousandths from 0 to the full length, both ends included. Each area takes
      // two draws, length before width; swapping them would change the variations of a given seed.
      hx = from_thousandths(draw.integer(0, to_thousandths(a.length)));
      hy = from_thousandths(draw.integer(0, to_thousandths(a.width)));
    }
    const StartPoint s = move_start_point(a.placement, hx, hy);
    // Start points differ between areas, so their columns carry the area number, as in
    // area2_start_depth.
    const std::string p = "area" + std::to_string(a.number) + "_";
    // The five keys are replaced together because they describe one point; changing some alone
    // would leave the area contradicting itself.
    const std::pair<const char*, std::int64_t> keys[] = {{"start_longitude", s.longitude},
                                                         {"start_latitude", s.latitude},
                                                         {"start_depth", s.depth},
                                                         {"start_along_strike", s.along_strike},
                                                         {"start_up_dip", s.up_dip}};
    for (const auto& [key, value] : keys) {
      set_value(text, a, key, value, k);
      v.values.emplace_back(p + key, thousandths_text(value));
    }
  }
}

// What every variation's text shares: the paths seen from OUT, the moved station
// table, no output directory, the heading.
struct VariationFrame {
  const ScenarioText* base;
  fs::path base_dir, out_dir, base_from_out;
  const toml::node* sites;
  std::string table_name;
  long long total;
  std::uint64_t seed;
};

// Runs after the values are set. The scenario will be read from another folder, so its paths are
// rewritten, and the heading records seed and number for tracing a file back.
void finish_text(ScenarioText& text, const VariationFrame& f, int k) {
  rewrite_paths(text, f.base->table(), f.base_dir, f.out_dir);
  // Applies when sites names a table file. Sites written out in the scenario itself are left as
  // they are.
  if (f.sites && f.sites->is_string()) text.replace_value(*f.sites, toml_string(f.table_name));
  if (const toml::table* output = f.base->table()["output"].as_table())
    for (auto&& [key, value] : *output)
      if (key.str() == "directory")
        text.replace_pair(key, value,
                          "# directory: left out by velmo vary (each variation is "
                          "written beside its file)");
  text.prepend("# Variation " + std::to_string(k) + " of " + std::to_string(f.total) + " of " +
               f.base_from_out.generic_string() + ", made by velmo vary with seed " +
               std::to_string(f.seed) + "; its values are in variations.csv.\n");
}

}  // namespace

// Builds the full set in memory and writes nothing, so an error in a late variation comes before
// any output.
VaryResult make_variations(const VaryOptions& o) {
  const bool grid = o.grid_along_strike > 0;
  // A count of 0 marks a range to draw from; a positive count marks fixed steps.
  const bool random_values = o.start_random ||
                             (o.rupture_velocity && o.rupture_velocity->count == 0) ||
                             (o.rise_time && o.rise_time->count == 0);
  check_vary_options(o, grid, random_values);
  const ScenarioText base(o.scenario);
  const std::vector<AreaNodes> areas = chosen_areas(base, o, grid || o.start_random);

  // A quantity that is not stepped counts as 1, so it adds no loop of its own. Eight grid points,
  // three velocities, a drawn rise time and five draws give 8 · 3 · 1 · 5 = 120 variations.
  const int points = grid ? o.grid_along_strike * o.grid_up_dip : 1;
  const int vr_count =
      o.rupture_velocity && o.rupture_velocity->count > 0 ? o.rupture_velocity->count : 1;
  const int tau_count = o.rise_time && o.rise_time->count > 0 ? o.rise_time->count : 1;
  const int draws = random_values ? o.draws : 1;
  const std::string stem = fs::path(o.scenario).stem().string();
  // Filled by position. base_from_out stays empty here because it is worked out from out_dir,
  // which the frame has to hold first.
  VariationFrame frame{&base,
                       fs::absolute(o.scenario).parent_path().lexically_normal(),
                       fs::absolute(o.out).lexically_normal(),
                       {},
                       base.table().get("sites"),
                       stem + "-sites.csv",
                       static_cast<long long>(points) * vr_count * tau_count * draws,
                       o.seed};
  frame.base_from_out =
      fs::absolute(o.scenario).lexically_normal().lexically_relative(frame.out_dir);
  // Numbers have at least three digits and more when the total needs them, so file names sort in
  // order: 007 of 120, but 0007 of 1200.
  const int width = std::max<int>(3, static_cast<int>(std::to_string(frame.total).size()));

  VaryResult result;
  if (frame.sites && frame.sites->is_string()) {
    const fs::path table = frame.base_dir / frame.sites->value<std::string>().value();
    // The station table is the same for the whole set, so it is moved once and each variation
    // refers to the one copy.
    result.files.emplace_back(frame.table_name,
                              moved_station_table(table, frame.base_dir, frame.out_dir));
  }
  // Shared by all the loops below. A generator made anew inside them would repeat the same values
  // in each variation.
  UniformDraw draw(o.seed);
  int k = 0;
  for (int point = 0; point < points; ++point)
    for (int vi = 0; vi < vr_count; ++vi)
      for (int ti = 0; ti < tau_count; ++ti)
        for (int d = 0; d < draws; ++d) {
          ++k;
          // Each variation starts from the untouched base, so nothing carries over from the one
          // before.
          ScenarioText text = base;
          Variation v;
          const std::string number = std::to_string(k);
          v.name = stem + "-" + std::string(static_cast<std::size_t>(width) - number.size(), '0') +
                   number;
          if (grid || o.start_random) place_start_points(text, v, areas, o, point, draw, k);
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

// The end check refuses trailing text, so 3x and 2.5 fail instead of being read as 3 and 2. Empty
// text and overflow fail through ec.
int parse_count(const std::string& option, std::string_view text, int min) {
  int n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < min)
    throw ToolError(option + ": " + std::string(text) + ": a whole number of at least " +
                     std::to_string(min) + " was expected");
  return n;
}

std::int64_t parse_thousandths(const std::string& option, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The bound of 1e9 is tested before the conversion to whole thousandths, and infinities and NaN,
  // which strtod accepts, are refused.
  if (text.empty() || *end != '\0' || !std::isfinite(v) || std::abs(v) > 1e9)
    throw ToolError(option + ": " + text + ": a number was expected");
  const std::int64_t k = to_thousandths(v);
  // Converting back must give the same number. 2.5 becomes 2500 and returns as 2.5, but 2.5004
  // also becomes 2500 and no longer matches.
  if (from_thousandths(k) != v) throw ToolError(option + ": " + text + ": at most 3 decimals");
  if (!fits_f8_3(k)) throw ToolError(option + ": " + text + ": does not fit 8 columns");
  return k;
}

// Empty parts are kept, so "4,,2" has three parts and an empty text has one. The number parsers
// then refuse the empty ones.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t next = text.find(sep, at);
    // Without a further separator next is npos, and substr cuts the huge length down to the rest
    // of the text.
    parts.push_back(text.substr(at, next - at));
    if (next == std::string::npos) return parts;
    at = next + 1;
  }
}

// "2:3" keeps count 0, which means a random draw; "2:3:5" means five fixed steps. An explicit 0 is
// refused, so it cannot be mistaken for a draw.
ValueRange parse_range(const std::string& option, const std::string& text) {
  const std::vector<std::string> parts = split(text, ':');
  if (parts.size() < 2 || parts.size() > 3)
    throw ToolError(option + ": " + text + ": LO:HI or LO:HI:N was expected");
  ValueRange r{parse_thousandths(option, parts[0]), parse_thousandths(option, parts[1]), 0};
  if (r.lo > r.hi) throw ToolError(option + ": " + text + ": LO must not exceed HI");
  if (parts.size() == 3) r.count = parse_count(option, parts[2], 1);
  return r;
}

}  // namespace

VaryOptions parse_vary_options(const std::vector<std::string>& args) {
  VaryOptions o;
  // Kept apart from o.draws until the loop ends, so --draws and --start-random may come in either
  // order.
  int random_count = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--out") {
      o.out = option_value(args, i);
    } else if (a == "--start-grid") {
      const std::string& v = option_value(args, i);
      const std::vector<std::string> p = split(v, ',');
      if (p.size() != 2) throw ToolError(a + ": " + v + ": NX,NY was expected");
      o.grid_along_strike = parse_count(a, p[0], 1);
      o.grid_up_dip = parse_count(a, p[1], 1);
    } else if (a == "--start-random") {
      o.start_random = true;
      random_count = parse_count(a, option_value(args, i), 1);
    } else if (a == "--rupture-velocity") {
      o.rupture_velocity = parse_range(a, option_value(args, i));
    } else if (a == "--rise-time") {
      o.rise_time = parse_range(a, option_value(args, i));
    } else if (a == "--draws") {
      o.draws = parse_count(a, option_value(args, i), 1);
    } else if (a == "--seed") {
      const std::string& v = option_value(args, i);
      // Parsed as an unsigned number, so a minus sign or a value too large for the type is an
      // error instead of wrapping.
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.seed);
      if (ec != std::errc() || end != v.data() + v.size())
        throw ToolError(a + ": " + v + ": a whole number of 0 or more was expected");
    } else if (a == "--areas") {
      for (const std::string& p : split(option_value(args, i), ','))
        o.areas.push_back(parse_count(a, p, 1));
    } else if (!a.empty() && a[0] == '-') {
      throw ToolError(a + ": unknown option");
    } else if (o.scenario.empty()) {
      o.scenario = a;
    } else {
      throw ToolError(a + ": only one scenario file is taken");
    }
  }
  if (o.scenario.empty() || o.out.empty())
    throw ToolError(
        "usage: velmo vary SCENARIO.toml -o DIR [--start-grid NX,NY | --start-random N] "
        "[--rupture-velocity LO:HI[:N]] [--rise-time LO:HI[:N]] [--draws N] [--seed S] "
        "[--areas LIST]");
  if (o.start_random && o.grid_along_strike > 0)
    throw ToolError("--start-grid and --start-random: give one of them");
  if (random_count > 0) {
    // Both options set the same number of draws. Giving it twice is accepted as long as the values
    // agree.
    if (o.draws > 0 && o.draws != random_count)
      throw ToolError("--draws " + std::to_string(o.draws) + " and --start-random " +
                       std::to_string(random_count) + " disagree");
    o.draws = random_count;
  }
  return o;
}

int vary_main(const std::vector<std::string>& args) {
  return command_main("velmo vary", std::cerr, [&] {
    const VaryOptions o = parse_vary_options(args);
    // Finished before the output directory object is made, so wrong options or values are reported
    // first.
    const VaryResult result = make_variations(o);
    const std::vector<Variation>& variations = result.variations;
    MarkedDirectory dir(output_target(o.out), ".velmo-vary", "velmo vary output directory",
                        "velmo vary");
    for (const auto& [name, text] : result.files) dir.write(name, text);
    std::string csv = "file";
    // The first variation can supply the header because the options and areas are the same for the
    // whole set, so each has the same columns in the same order. There is at least one, as the
    // loop counts are 1 or more.
    for (const auto& [column, value] : variations.front().values) csv += "," + column;
    csv += "\n";
    for (const Variation& v : variations) {
      // Asked before each file, so a large set can be stopped between two writes and before the
      // commit.
      stop_if_interrupted();
      dir.write(v.name + ".toml", v.text);
      csv += v.name + ".toml";
      for (const auto& [column, value] : v.values) csv += "," + value;
      csv += "\n";
    }
    // Written after the scenarios, once a row has been added for each, and followed by the commit.
    dir.write("variations.csv", csv);
    dir.commit();
    std::cout << variations.size() << " scenarios in " << o.out << " (values in "
              << (fs::path(o.out) / "variations.csv").string() << ")\n";
    return 0;
  });
}

}  // namespace velmo
