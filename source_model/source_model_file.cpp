/*
 * Writes a source model out as text: a scenario in TOML, a CSV of derived values and a table for
 * reading on screen. sites_part first settles where the stations come from, and scenario_text
 * joins its result with the medium, the areas and the resolved inputs. derived_values lists the
 * model's quantities with the relation behind each, and derived_csv and derived_table print that
 * one list at different precision. These functions return strings and write no file themselves.
 * They expect a model from build_source_model, since they read optional options that it fills in.
 */
#include "source_model/source_model_file.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tool/tool_error.h"
#include "batch/scenario_text.h"
#include "batch/station_table.h"
#include "scenario/fixed_columns.h"
#include "scenario/scenario.h"
#include "source/thousandths.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

constexpr double kDyneCm = 1.0e7;  // dyne·cm in a N·m

// Escapes the two characters that would end or alter a basic TOML string, so a path such as a\b is
// written as a\\b.
std::string toml_string(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

std::string real(double v) {
  return shortest_real(v);
}

// Despite its name it also prints the start point's longitude and latitude, which are held in
// thousandths of a degree.
std::string km(std::int64_t k) {
  return thousandths_text(k);
}

std::string pair_text(const Pair& p) {
  return "[" + real(p[0]) + ", " + real(p[1]) + "]";
}

// Works on the path text alone, so neither file has to exist. The result is relative to the
// scenario's folder, not to the current one. Where no relative path exists, as between two drives,
// the absolute path is used.
std::string relative_to(const std::string& file, const std::string& scenario) {
  const fs::path target = fs::absolute(file).lexically_normal();
  const fs::path dir = fs::absolute(scenario).lexically_normal().parent_path();
  const fs::path rel = target.lexically_relative(dir);
  return rel.empty() ? target.string() : rel.string();
}

// One `key = value  # comment` line, the comments in one column.
std::string line(const std::string& key, const std::string& value, const std::string& comment) {
  std::string l = key + " = " + value;
  if (comment.empty()) return l + "\n";
  // A short entry is padded to 26 characters: "dip = 45" gets 18 spaces. A longer one is left
  // whole and pushes its comment to the right, because resizing it would cut the value.
  if (l.size() < 26) l.resize(26, ' ');
  return l + "  # " + comment + "\n";
}

std::string area_text(const FaultArea& a, const FaultPlane& f, bool comments) {
  // The key comments are wanted once per file, so scenario_text asks for them on the first area
  // only; line() leaves out the padding when the comment is empty.
  auto c = [&](const char* text) { return comments ? std::string(text) : std::string(); };
  const Rectangle& r = a.rectangle;
  std::string t = "# " + a.name + ": " + km(r.length) + " km by " + km(r.width) + " km at x " +
                  km(r.x) + ", y " + km(r.y) + " km on the fault\n[[area]]\n";
  t += line("start_longitude", km(a.start.longitude), c("HLON, deg: where rupture starts"));
  t += line("start_latitude", km(a.start.latitude), c("HLAT, deg"));
  t += line("start_depth", km(a.start.depth), c("HDEP, km"));
  t += line("length", km(r.length), c("FLEN, km along strike"));
  t += line("width", km(r.width), c("FWID, km along dip"));
  t += line("start_along_strike", km(a.start.along_strike), c("HX, km from the area's first edge"));
  t += line("start_up_dip", km(a.start.up_dip), c("HY, km from its deepest edge"));
  t += line("strike", real(f.strike), c("STRIKE, deg"));
  t += line("dip", real(f.dip), c("DIP, deg"));
  // The scenario's areas carry dyne·cm while the model holds N·m: 1e18 N·m is written as 1e25. The
  // moment in the [source_model] table stays in N·m.
  t += line("moment", real(a.moment * kDyneCm), c("M0, dyne·cm"));
  t += line("rupture_velocity", real(a.rupture_velocity), c("VR, km/s"));
  t += line("rise_time", real(a.rise_time), c("TAU, s"));
  t += line("start_time", real(a.start_time), c("TSHIFT, s"));
  t += line("elements_along_strike", std::to_string(a.elements_along_strike), c("NL"));
  t += line("elements_along_dip", std::to_string(a.elements_along_dip), c("NW"));
  t += line("superposition", std::to_string(a.superposition), c("NSUP"));
  return t;
}

// The inputs, every default resolved, as --from reads them back.
std::string inputs_text(const SourceModel& m) {
  const SourceModelOptions& o = m.options;
  std::string t =
      "\n# The inputs of velmo source-model, defaults resolved (velmo source-model --from reads\n"
      "# them again); velmo run does not use this table.\n[source_model]\n";
  t += line("origin", pair_text(o.origin), "LON, LAT of the upper edge's first corner, deg");
  t += line("strike", real(o.strike), "deg");
  t += line("dip", real(o.dip), "deg");
  t += line("length", km(m.fault.length), "km");
  t += line("width", km(m.fault.width), "km");
  t += line("top_depth", real(m.fault.top_depth), "km");
  if (o.seismogenic_depth) t += line("seismogenic_depth", pair_text(*o.seismogenic_depth), "km");
  // Written only when given. If both are absent, reading the table back derives the moment from
  // length and width again, as the first run did.
  if (o.mw) t += line("mw", real(*o.mw), "");
  if (o.moment) t += line("moment", real(*o.moment), "N·m");
  t += line("density", real(o.density), "g/cm³");
  t += line("shear_velocity", real(o.shear_velocity), "km/s");
  t += line("q0", real(o.q0), "");
  t += line("q_exponent", real(o.q_exponent), "");
  // Dereferenced without a test, like the hypocentre below: build_source_model has set both.
  t += line("asperities", std::to_string(*o.asperities), "");
  std::string ratio;
  // Joins the shares with colons, so 2 and 1 become the string "2:1".
  for (double s : o.asperity_ratio) ratio += (ratio.empty() ? "" : ":") + real(s);
  t += line("asperity_ratio", toml_string(ratio), "area shares");
  std::string at;
  for (const Pair& p : o.asperity_at) at += (at.empty() ? "" : ", ") + pair_text(p);
  t += line("asperity_at", "[" + at + "]", "centres X, Y, km along strike and down dip");
  t += line("hypocentre", pair_text(*o.hypocentre), "X, Y, km along strike and down dip");
  t += line("element_size", real(o.element_size), "km");
  if (o.rake) t += line("rake", real(*o.rake), "deg");
  t += line("rise_time", toml_string(o.rise_time), "scaling or recipe");
  if (o.keep_size) t += "keep_size = true\n";
  if (o.rupture_jitter) t += line("rupture_jitter", std::to_string(*o.rupture_jitter), "seed");
  return t;
}

// The [[site]] tables of a scenario as written (their comments and layout kept), with
// their file names moved from the folder `from` to `to`: each from its [[site]] line to
// the next table that is not one of its own.
std::string site_tables(const std::string& file, const fs::path& from, const fs::path& to) {
  std::string text;
  try {
    ScenarioText scenario(file);
    // The file names are moved in the parsed text before any line is picked out, so the lines
    // copied below already carry the new paths.
    rewrite_file_paths(scenario, scenario.table(), from, to);
    text = scenario.text();
  } catch (const ToolError& e) {
    throw UsageError("", e.what(), false);
  }
  std::istringstream lines(text);
  std::string out, l;
  bool in_site = false, blank = false;
  while (std::getline(lines, l)) {
    // Only a line that starts with a bracket can switch copying on or off. Sub-tables such as
    // [site.x] belong to the site above them and keep it on; another table's header turns it off,
    // and lines before the first header are dropped.
    if (!l.empty() && l[0] == '[') {
      in_site = l.rfind("[[site]]", 0) == 0 || l.rfind("[site.", 0) == 0 ||
                l.rfind("[[site.", 0) == 0;
    }
    if (!in_site) continue;
    // A blank line is only remembered here and written when another kept line follows. Runs of
    // blanks thus shrink to one, and none is left at the start or the end.
    if (l.find_first_not_of(" \t") == std::string::npos) {
      blank = true;  // blank lines: one between tables, none at the end
      continue;
    }
    if (blank && !out.empty()) out += "\n";
    blank = false;
    out += l + "\n";
  }
  return out;
}

}  // namespace

// Has three outcomes. Stations held in a scenario's own [[site]] tables come back as text in
// site_tables. A station table in the same folder as the new scenario is referred to by its
// relative path. Otherwise station_table names a copy beside the new scenario, and table_text
// holds the content for it. `where` is the place to blame in errors, and counts as the command
// line when it starts with "--".
SitesPart sites_part(const std::string& sites, const std::string& where,
                     const std::string& scenario) {
  const bool command_line = where.rfind("--", 0) == 0;
  if (sites.empty()) {
    throw UsageError(where, "missing: a station table or a scenario with one", command_line);
  }
  SitesPart part;
  std::string table = sites;
  fs::path base_dir = fs::absolute(sites).lexically_normal().parent_path();
  // The extension alone decides: ".toml" is read as a scenario, and anything else is taken for a
  // station table.
  if (fs::path(sites).extension() != ".toml") {
    if (!fs::is_regular_file(sites)) {
      throw UsageError(where, "cannot read \"" + sites + "\"", command_line);
    }
  } else {
    std::vector<ScenarioProblem> problems;
    const Scenario s = read_scenario(sites, problems);
    // Only the first problem is reported, as a usage error against the option that named the
    // scenario.
    if (!problems.empty()) throw UsageError(where, problems.front().text(), command_line);
    // The output settings are taken over whether that scenario keeps its stations in itself or in
    // a separate table.
    part.copy_output = true;
    part.formats = s.output.formats;
    part.report = s.output.report;
    part.gmpe = s.output.gmpe;
    if (s.sites_file.empty()) {
      // station_table stays empty on this path; scenario_text tells the two cases apart by whether
      // site_tables is empty.
      part.site_tables = site_tables(sites, base_dir, fs::absolute(scenario).lexically_normal().parent_path());
      return part;
    }
    table = s.sites_file;
  }
  const fs::path out_dir = fs::absolute(scenario).lexically_normal().parent_path();
  if (base_dir == out_dir) {
    part.station_table = relative_to(table, scenario);
    return part;
  }
  // For a scenario out/m7.toml the copy is called m7-sites.csv. It is a bare name because it
  // belongs in the scenario's own folder.
  part.station_table = fs::path(scenario).stem().string() + "-sites.csv";
  try {
    // The table's text is adapted to the move from base_dir to out_dir, so a plain file copy would
    // not do in its place.
    part.table_text = moved_station_table(table, base_dir, out_dir);
  } catch (const ToolError& e) {
    throw UsageError(where, e.what(), command_line);
  }
  return part;
}

std::string derived_csv_path(const std::string& scenario) {
  // Only the last extension is replaced: out/m7.toml gives out/m7.source-model.csv. The scenario's
  // header comment names this file, so the caller must write the CSV to this path.
  const fs::path p(scenario);
  return (p.parent_path() / (p.stem().string() + ".source-model.csv")).string();
}

std::string scenario_text(const SourceModel& m, const SitesPart& sites) {
  const SourceParameters& v = m.values;
  std::size_t asperities = 0;
  for (const FaultArea& a : m.areas) asperities += a.asperity ? 1 : 0;
  char mw[16];
  std::snprintf(mw, sizeof mw, "%.2f", v.mw);
  std::string t =
      "# A characterized source of Mw " + std::string(mw) + " on a fault of " + km(m.fault.length) +
      " km by " + km(m.fault.width) + " km: " + std::to_string(asperities) + " asperit" +
      (asperities == 1 ? "y" : "ies") + " and " + std::to_string(m.areas.size() - asperities) +
      " background areas.\n# Written by velmo source-model; its derived values are "
      "in " + fs::path(derived_csv_path(m.options.output)).filename().string() + ".\n";
  // title, sites and rake must come before [medium]: in TOML a key belongs to the last table
  // header above it, so further down they would be read as keys of that table.
  t += "title = " +
       toml_string("Source model: Mw " + std::string(mw) + ", " + km(m.fault.length) + " km by " +
                   km(m.fault.width) + " km") +
       "\n\n";
  // Left out when the stations follow as [[site]] tables, so that the scenario has one source of
  // stations.
  if (sites.site_tables.empty()) t += "sites = " + toml_string(sites.station_table) + "\n";
  if (m.options.rake) t += line("rake", real(*m.options.rake), "deg, for the ground-motion models");
  t += "\n[medium]\n";
  t += line("density", real(m.options.density), "RHO, g/cm³");
  t += line("shear_velocity", real(m.options.shear_velocity), "BETA, km/s");
  t += line("q0", real(m.options.q0), "Q0, quality factor at 1 Hz");
  t += line("q_exponent", real(m.options.q_exponent), "QN, Q(f) = Q0·f^QN");
  for (std::size_t i = 0; i < m.areas.size(); ++i)
    t += "\n" + area_text(m.areas[i], m.fault, i == 0);
  if (!sites.site_tables.empty()) t += "\n" + sites.site_tables;
  if (sites.copy_output) {
    t += "\n[output]\n";
    if (!sites.formats.empty()) {
      std::string f;
      for (const std::string& name : sites.formats)
        f += (f.empty() ? "" : ", ") + toml_string(name);
      t += "formats = [" + f + "]\n";
    }
    // Written even when false, unlike formats and gmpe, which are left out when their lists are
    // empty.
    t += std::string("report = ") + (sites.report ? "true" : "false") + "\n";
    if (!sites.gmpe.empty()) {
      std::string g;
      for (const std::string& name : sites.gmpe) g += (g.empty() ? "" : ", ") + toml_string(name);
      t += "gmpe = [" + g + "]\n";
    }
  }
  return t + inputs_text(m);
}

namespace {

// Gives the text of the relation, not a value. Under the recipe an asperity uses its own width and
// the background the whole fault's, so the two texts differ; under the scaling both use the area's
// own moment.
std::string rise_relation(const SourceModel& m, bool asperity) {
  if (m.options.rise_time == "scaling") {
    return "2.03e-9 (M0·1e7)^(1/3), M0 the area's (Somerville et al. 1999)";
  }
  return asperity ? "0.5 Wa/Vr, Wa its width (Day 1982)" : "0.5 W/Vr (Day 1982)";
}

// Each area's rows: its area, moment, rise time, start time and short-period levels.
void area_values(const SourceModel& m, std::vector<DerivedValue>& d) {
  std::size_t i = 0;
  for (const FaultArea& a : m.areas) {
    const std::string n = std::to_string(i + 1);
    // Area on the grid is in millionths of km²: 5000 by 4000 steps make 20,000,000, or 20 km². For
    // an asperity it can differ from the relation's area, because the sides are put on the grid
    // and limited to the fault's width.
    const double drawn = static_cast<double>(a.rectangle.area()) / 1.0e6;
    if (a.asperity) {
      d.push_back({a.name + " area", "Sa" + n, m.asperity_areas[i], "km²",
                   "Sa · its share of --asperity-ratio"});
      d.push_back({a.name + " area as drawn", "", drawn, "km²",
                   "side √Sa" + n + " (at most W) on the 0.001 km grid"});
      d.push_back(
          {a.name + " moment", "M0a" + n, a.moment, "N·m", "M0a Sa" + n + "^(3/2) / Σ Saj^(3/2)"});
      d.push_back(
          {a.name + " rise time", "τ", a.rise_time, "s", rise_relation(m, true)});
      ++i;
    } else {
      d.push_back({a.name + " area", "", drawn, "km²", "a rectangle of the background"});
      d.push_back({a.name + " moment", "", a.moment, "N·m", "M0b · its area / the background's"});
      d.push_back({a.name + " rise time", "τ", a.rise_time, "s", rise_relation(m, false)});
    }
    d.push_back({a.name + " start time", "", a.start_time, "s",
                 "distance from the hypocentre to its start point / Vr"});
    // Two rows on purpose: the level the area was asked to make, then the one its element count,
    // NSUP and moment do make. Comparing them shows how well the sampling fits.
    d.push_back({a.name + " short-period level", "", a.level, "N·m/s²",
                 a.asperity ? "4πβ² r" + n + " Δσa, scaled to A" : "its share of Ab"});
    d.push_back({a.name + " short-period level made", "", level_made(a, m.options.shear_velocity),
                 "N·m/s²", "EM0 (2π FC)² √(NL·NW) of its elements"});
  }
}

}  // namespace

// Lists what the model holds and computes little of its own. The relation texts must follow the
// branches taken when the values were made, so a change to a relation or to a choice in
// build_source_model needs the matching text changed here.
std::vector<DerivedValue> derived_values(const SourceModel& m) {
  const SourceParameters& v = m.values;
  const SourceModelOptions& o = m.options;
  // In this stage the stress drop is a fixed value and Sa a fixed share of S, so the asperity
  // radius row is left out and the relation texts differ.
  const bool large = v.stage == ScalingStage::Murotani;
  const char* scaling =
      v.stage == ScalingStage::Somerville    ? "2.23e-15 (M0·1e7)^(2/3) (Somerville et al. 1999)"
      : v.stage == ScalingStage::SecondStage ? "4.24e-11 (M0·1e7)^(1/2) (the recipe's second stage)"
                                             : "1.0e-17 M0 (Murotani et al. 2015)";
  std::vector<DerivedValue> d = {
      {"fault length", "L", from_thousandths(m.fault.length), "km",
       m.length_given ? "given" : "S(M0)/W on the 0.001 km grid"},
      {"fault width", "W", from_thousandths(m.fault.width), "km",
       m.width_given        ? "given"
       : m.moment_from_area ? "(BOTTOM − top)/sin δ, rounded down to 0.001 km"
                            : "min(S(M0)/L, (BOTTOM − top)/sin δ), rounded down to 0.001 km"},
      {"fault area", "S", v.area, "km²", "L·W"},
      {"seismic moment", "M0", v.moment, "N·m",
       m.moment_from_area ? std::string("from S: the inverse of S(M0) (") + scaling + ")"
       : o.mw             ? "10^(1.5 Mw + 9.1)"
                          : "given"},
      {"moment magnitude", "Mw", v.mw, "—", "(log10 M0 − 9.1)/1.5 (Hanks & Kanamori 1979)"},
      {"area of the scaling", "S(M0)", v.scaling_area, "km²", scaling},
      {"rigidity", "μ", v.rigidity, "Pa", "ρβ²"},
      {"average slip", "D", v.slip, "m", "M0/(μS)"},
      {"equivalent radius", "R", v.radius, "km", "√(S/π)"},
      {"stress drop", "Δσ", v.stress_drop, "MPa",
       large ? "3.1 MPa (Fujii & Matsu'ura 2000)" : "(7/16) M0/R³ (Eshelby 1957)"},
      {"short-period level", "A", v.short_period_level, "N·m/s²",
       "2.46e10 (M0·1e7)^(1/3) (Dan et al. 2001)"},
  };
  if (!large) {
    d.push_back({"asperity radius from A", "r", v.asperity_radius, "km",
                 "(7π/4) (M0/(A R)) β² (Boatwright 1988)"});
  }
  d.push_back({"asperity area", "Sa", v.asperity_area, "km²",
               large ? "0.22 S (Somerville et al. 1999)"
               : v.asperity_area_fallback
                   ? "0.22 S; note: πr² = " + km(to_thousandths(v.asperity_area_from_level)) +
                         " km² is outside 0.1–0.4 S"
                   : "πr²"});
  d.push_back(
      {"asperity stress drop", "Δσa", v.asperity_stress_drop, "MPa", "(S/Sa) Δσ (Madariaga 1979)"});
  d.push_back({"asperity slip", "Da", v.asperity_slip, "m", "2D (Somerville et al. 1999)"});
  d.push_back({"asperity moment", "M0a", v.asperity_moment, "N·m",
               v.asperity_moment_clipped ? "0.8 M0; note: μ Da Sa is above it" : "μ Da Sa"});
  d.push_back({"background area", "Sb", v.background_area, "km²", "S − Sa"});
  d.push_back({"background moment", "M0b", v.background_moment, "N·m", "M0 − M0a"});
  d.push_back({"background slip", "Db", v.background_slip, "m", "M0b/(μ Sb)"});
  d.push_back({"rupture velocity", "Vr", v.rupture_velocity, "km/s", "0.72 β (Geller 1976)"});
  d.push_back({"background stress drop", "σb", m.levels.background_stress_drop, "MPa",
               "(Db/W)(√π/Da) r Σγi³ Δσa"});
  // This sum is before the scaling to A; the two rows after it are about the levels the elements
  // really make, so they need not equal it.
  d.push_back({"recipe's levels summed", "", m.levels.recipe_total, "N·m/s²",
               "√(Σ (4πβ² ri Δσa)² + (4πβ² √(Sb/π) σb)²), scaled to A for the areas"});
  d.push_back({"short-period level made", "", m.level_made, "N·m/s²",
               "√(Σ over the areas of (EM0 (2π FC)² √(NL·NW))²)"});
  // A ratio near 1 means that the areas together reproduce the short-period level of the relation.
  d.push_back({"level made / A", "", m.level_made / v.short_period_level, "—",
               "the level made over A"});
  area_values(m, d);
  return d;
}

std::string derived_csv(const std::vector<DerivedValue>& values) {
  // Several relations contain a comma, such as "min(S(M0)/L, (BOTTOM − top)/sin δ)", and would
  // split into two columns if they were not quoted.
  auto field = [](const std::string& s) {
    return s.find_first_of(",\"") == std::string::npos ? s : toml_string(s);
  };
  std::string t = "quantity,symbol,value,unit,relation\n";
  for (const DerivedValue& d : values) {
    // The value is written by shortest_real, while the table on screen rounds it to four digits.
    t += field(d.quantity) + "," + field(d.symbol) + "," + real(d.value) + "," + field(d.unit) +
         "," + field(d.relation) + "\n";
  }
  return t;
}

namespace {

// Pads to `width` display columns (UTF-8: a character is one column).
std::string padded(const std::string& s, std::size_t width) {
  std::size_t columns = 0;
  // Counts the bytes that start a character and skips UTF-8 continuation bytes (binary 10xxxxxx).
  // "N·m" has 4 bytes but 3 columns, so padding by size() would shift the columns after it.
  for (unsigned char ch : s) columns += (ch & 0xC0) != 0x80 ? 1 : 0;
  // Text as wide as its column or wider is not cut; it gets one space, so that neighbouring values
  // do not run together.
  return columns >= width ? s + " " : s + std::string(width - columns, ' ');
}

std::string short_real(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

}  // namespace

// Prints the derived values first, then one row per area, the fault's total and, if there is one,
// the jitter note. The header and the rows repeat the same column widths, so a change to one must
// be made in the other.
std::string derived_table(const SourceModel& m, const std::vector<DerivedValue>& values) {
  std::ostringstream t;
  t << padded("quantity", 38) << padded("symbol", 8) << padded("value", 12) << padded("unit", 8)
    << "relation\n";
  for (const DerivedValue& d : values) {
    t << padded(d.quantity, 38) << padded(d.symbol, 8) << padded(short_real(d.value), 12)
      << padded(d.unit, 8) << d.relation << "\n";
  }
  t << "\n"
    << padded("area", 14) << padded("x km", 8) << padded("y km", 8) << padded("L km", 8)
    << padded("W km", 8) << padded("M0 N·m", 11) << padded("τ s", 7) << padded("t0 s", 7)
    << padded("NL", 4) << padded("NW", 4) << padded("NSUP", 6) << padded("level N·m/s²", 14)
    << "made N·m/s²\n";
  for (const FaultArea& a : m.areas) {
    const Rectangle& r = a.rectangle;
    t << padded(a.name, 14) << padded(km(r.x), 8) << padded(km(r.y), 8) << padded(km(r.length), 8)
      << padded(km(r.width), 8) << padded(short_real(a.moment), 11)
      << padded(short_real(a.rise_time), 7) << padded(short_real(a.start_time), 7)
      << padded(std::to_string(a.elements_along_strike), 4)
      << padded(std::to_string(a.elements_along_dip), 4)
      << padded(std::to_string(a.superposition), 6) << padded(short_real(a.level), 14)
      << short_real(level_made(a, m.options.shear_velocity)) << "\n";
  }
  // The 71 blank columns span the fields from x to NSUP (four of 8, then 11, 7, 7, 4, 4 and 6),
  // which puts A and the level made under their own headings.
  t << padded("the fault", 14) << padded("", 71) << padded(short_real(m.values.short_period_level), 14)
    << short_real(m.level_made) << "  (A; made " << short_real(m.level_made / m.values.short_period_level)
    << " A)\n";
  if (!m.jitter_note.empty()) t << m.jitter_note << "\n";
  return t.str();
}

}  // namespace velmo
