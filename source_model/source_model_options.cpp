/*
 * Turns the words of the command line, and a TOML file when --from names one, into a
 * SourceModelOptions. Both sources are first reduced to one map from option name to text plus the
 * place it came from, and a single pass then converts the texts, so a value meets the same number
 * rules and messages whichever way it was given. The command line fills the map first and the file
 * adds what is still absent, which is how the command line wins. Required options are tested after
 * that merge, and the places are kept for later messages.
 */
#include "source_model/source_model_options.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>

#include "cli/command_line.h"
#include "scenario/fixed_columns.h"
#include "scenario/scenario.h"
#include "tool/input_file.h"
#include "tool/number_text.h"
#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

// The option names (without "--") that take a value, in the help's order.
const std::vector<std::string> kValueOptions = {"origin",
                                                "strike",
                                                "dip",
                                                "length",
                                                "width",
                                                "seismogenic-depth",
                                                "top-depth",
                                                "mw",
                                                "moment",
                                                "density",
                                                "shear-velocity",
                                                "q0",
                                                "q-exponent",
                                                "asperities",
                                                "asperity-ratio",
                                                "asperity-at",
                                                "hypocentre",
                                                "element-size",
                                                "rake",
                                                "rise-time",
                                                "rupture-jitter",
                                                "sites"};

// Turns an option name into its TOML key: "shear-velocity" becomes "shear_velocity".
// SourceModelOptions::where does the reverse.
std::string key_of(std::string option) {
  std::replace(option.begin(), option.end(), '-', '_');
  return option;
}

// A value as given: its text and where it came from.
struct Given {
  // Options with a single value read the last text, so a repeated option takes its latest value.
  std::vector<std::string> texts;  // several for --asperity-at
  // The place a message names: "--mw" for an option, "FILE:LINE: mw" for a key of the file.
  std::string where;
  // Passed on to UsageError, where a true value makes the program add its pointer to --help; a
  // mistake in the TOML file goes without it.
  bool command_line = true;
};
using GivenValues = std::map<std::string, Given>;

[[noreturn]] void refuse(const Given& g, const std::string& what) {
  throw UsageError(g.where, what, g.command_line);
}

double number(const Given& g, const std::string& text, const std::string& unit) {
  try {
    return parse_number(text, g.where, unit);
  } catch (const ToolError& e) {
    // The place is left empty because parse_number was already handed g.where for its own message.
    // Rethrowing as UsageError carries the command_line flag along.
    throw UsageError("", e.what(), g.command_line);
  }
}

// Keeps empty parts, so "2::1" gives "2", "" and "1", and an empty text gives one empty part. The
// result therefore has at least one element.
std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(at, start);
    // At the last part end is npos; the length is then larger than what remains and substr stops
    // at the end of the text.
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

// Takes exactly two numbers: "135.0,35.0" passes, while "135.0" and "1,2,3" are refused with the
// expected form in the message.
Pair pair(const Given& g, const std::string& text, const std::string& form) {
  const std::vector<std::string> parts = split(text, ',');
  if (parts.size() != 2) refuse(g, "expected " + form + ", got \"" + text + "\"");
  return {number(g, parts[0], ""), number(g, parts[1], "")};
}

// TOML values as the command line's texts.
std::string toml_text(const toml::node& n, const std::string& where, char join) {
  if (const auto* s = n.as_string()) return s->get();
  if (const auto* i = n.as_integer()) return std::to_string(i->get());
  // The shortest text that reads back to the same double, so passing through text costs no
  // precision.
  if (const auto* f = n.as_floating_point()) return shortest_real(f->get());
  if (const auto* a = n.as_array()) {
    std::string out;
    for (const toml::node& e : *a) {
      if (!out.empty()) out += join;
      // Refused before the recursive call, which keeps arrays one level deep. The nested lists of
      // asperity_at are taken apart by the caller first.
      if (e.is_array() || e.is_table()) throw UsageError(where, "expected numbers", false);
      out += toml_text(e, where, join);
    }
    return out;
  }
  throw UsageError(where, "expected a number, a string or an array", false);
}

// Adds the file's values to those already in given and leaves existing entries alone, so it has to
// run after the command line's values are stored. A key that is not known is refused rather than
// skipped, so a misspelt option cannot silently fall back to its default.
void read_from_file(const std::string& file, GivenValues& given) {
  toml::table root;
  std::string text;
  try {
    text = read_input_file(file, kLargestTextInput, "a scenario file");
  } catch (const InputFileError& e) {
    throw UsageError(file + ":1", e.unnamed(), false);
  }
  try {
    root = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    throw UsageError(file + ":" + std::to_string(e.source().begin.line),
                     std::string(e.description()), false);
  }
  // The options may stand at the top level of the file or inside a [source_model] table. When that
  // table exists, the keys outside it are not looked at here.
  const toml::table* t = &root;
  if (const toml::node* inner = root.get("source_model")) {
    t = inner->as_table();
    if (!t) {
      throw UsageError(file + ":" + std::to_string(inner->source().begin.line) + ": source_model",
                       "expected a table", false);
    }
    // A scenario of a source model: its sites and [output] unless --sites is given.
    if (!given.count("sites")) given["sites"] = {{file}, file + ": sites", false};
  }
  std::vector<std::string> known;
  for (const std::string& o : kValueOptions) known.push_back(key_of(o));
  // Has to come after the value options: the position of a key in known is used below as an index
  // into kValueOptions, which has no entry for this flag.
  known.push_back("keep_size");
  for (auto&& [k, v] : *t) {
    const std::string key(k.str());
    const std::string where = file + ":" + std::to_string(k.source().begin.line) + ": " + key;
    const auto it = std::find(known.begin(), known.end(), key);
    if (it == known.end()) {
      throw UsageError(where, "unknown key; did you mean \"" + nearest_key(key, known) + "\"?",
                       false);
    }
    // Handled before the index lookup, since its position lies one past the end of kValueOptions.
    if (key == "keep_size") {
      const auto* flag = v.as_boolean();
      if (!flag) throw UsageError(where, "expected true or false", false);
      // A false here is accepted and stores nothing, so it does not undo a --keep-size on the
      // command line.
      if (flag->get() && !given.count("keep-size")) given["keep-size"] = {{"true"}, where, false};
      continue;
    }
    // known and kValueOptions run in the same order, so the position of the key gives the option's
    // dashed name.
    const std::string option = kValueOptions[static_cast<std::size_t>(it - known.begin())];
    if (given.count(option)) continue;  // the command line's value wins
    Given g{{}, where, false};
    const toml::array* places = key == "asperity_at" ? v.as_array() : nullptr;
    // [[6, 5], [18, 5]] becomes the two texts "6,5" and "18,5", as if --asperity-at had been given
    // twice. A flat [6, 5] takes the other branch and gives one place. The emptiness test guards
    // the look at element 0.
    if (places && !places->empty() && places->get(0)->is_array()) {
      // [[X, Y], ...]: one place per asperity.
      for (const toml::node& e : *places) g.texts.push_back(toml_text(e, where, ','));
    } else {
      // The separator has to match what the option's parser splits on: asperity_ratio = [2, 1]
      // becomes "2:1", origin = [135.0, 35.0] a comma-separated pair.
      g.texts.push_back(toml_text(v, where, key == "asperity_ratio" ? ':' : ','));
    }
    // A relative path in the file counts from the file's own folder, not from the working
    // directory: "../s.csv" in a/src.toml becomes "s.csv". A path given with --sites is left as
    // typed.
    if (key == "sites" && !g.texts[0].empty() && fs::path(g.texts[0]).is_relative()) {
      g.texts[0] = (fs::path(file).parent_path() / g.texts[0]).lexically_normal().string();
    }
    given[option] = g;
  }
}

// Converts the merged texts into the typed options. An option absent from the map leaves its
// member as it was, so defaults survive.
void take_values(const GivenValues& given, SourceModelOptions& o) {
  auto real = [&](const char* name, const char* unit, auto& target) {
    const auto it = given.find(name);
    if (it == given.end()) return;
    target = number(it->second, it->second.texts.back(), unit);
  };
  auto two = [&](const char* name, const char* form, auto& target) {
    const auto it = given.find(name);
    if (it == given.end()) return;
    target = pair(it->second, it->second.texts.back(), form);
  };
  two("origin", "LON,LAT in degrees", o.origin);
  real("strike", "degrees", o.strike);
  real("dip", "degrees", o.dip);
  real("length", "km", o.length);
  real("width", "km", o.width);
  two("seismogenic-depth", "TOP,BOTTOM in km", o.seismogenic_depth);
  real("top-depth", "km", o.top_depth);
  real("mw", "", o.mw);
  real("moment", "N·m", o.moment);
  real("density", "g/cm³", o.density);
  real("shear-velocity", "km/s", o.shear_velocity);
  real("q0", "", o.q0);
  real("q-exponent", "", o.q_exponent);
  real("element-size", "km", o.element_size);
  two("hypocentre", "X,Y in km along strike and down dip", o.hypocentre);
  real("rake", "degrees", o.rake);
  // Written as a negated range test so that a NaN, for which both comparisons are false, is
  // refused too. Both ends, -180 and 180, are accepted.
  if (o.rake && !(*o.rake >= -180.0 && *o.rake <= 180.0)) {
    refuse(given.at("rake"), "must be from -180 to 180 degrees (got " + shortest_real(*o.rake) + ")");
  }
  if (auto it = given.find("rise-time"); it != given.end()) {
    o.rise_time = it->second.texts.back();
    if (o.rise_time != "scaling" && o.rise_time != "recipe") {
      refuse(it->second, "expected scaling or recipe, got \"" + o.rise_time + "\"");
    }
  }
  if (given.count("keep-size")) o.keep_size = true;
  if (auto it = given.find("rupture-jitter"); it != given.end()) {
    try {
      // The seed may be 0 and at most 2147483647, the largest signed 32-bit value.
      o.rupture_jitter = parse_integer(it->second.texts.back(), it->second.where, 0,
                                       std::numeric_limits<std::int32_t>::max());
    } catch (const ToolError& e) {
      throw UsageError("", e.what(), it->second.command_line);
    }
  }
  if (auto it = given.find("asperities"); it != given.end()) {
    try {
      // The bounds 1 to 4 are enforced by parse_integer, so the cast to int cannot lose anything.
      o.asperities = static_cast<int>(parse_integer(it->second.texts.back(), it->second.where, 1, 4));
    } catch (const ToolError& e) {
      throw UsageError("", e.what(), it->second.command_line);
    }
  }
  if (auto it = given.find("asperity-ratio"); it != given.end()) {
    const std::string& t = it->second.texts.back();
    for (const std::string& part : split(t, ':')) {
      double v = 0.0;
      try {
        v = parse_number(part, it->second.where, "");
      } catch (const ToolError&) {
        // An unreadable share is turned into 0 so that the test below refuses it with the same
        // message as a zero or negative one, quoting the whole ratio.
        v = 0.0;
      }
      if (!(v > 0.0)) refuse(it->second, "expected positive area shares such as 2:1, got \"" + t + "\"");
      // Shares are stored as written, not scaled to a sum of 1: "2:1" gives 2 and 1.
      o.asperity_ratio.push_back(v);
    }
  }
  if (auto it = given.find("asperity-at"); it != given.end()) {
    for (const std::string& t : it->second.texts) {
      o.asperity_at.push_back(pair(it->second, t, "X,Y in km along strike and down dip"));
    }
  }
  if (auto it = given.find("sites"); it != given.end()) o.sites = it->second.texts.back();
  // Records the place of each value for where(). A --keep-size from the command line is not in
  // given, so where("keep_size") falls back to the option's name.
  for (const auto& [name, g] : given) o.origins.emplace_back(key_of(name), g.where);
}

}  // namespace

// Expects the underscore form of the name. Gives the recorded place, such as "src.toml:4:
// shear_velocity", or "--shear-velocity" when the option was not given, so a message about a
// default still names something the user can set.
std::string SourceModelOptions::where(const std::string& name) const {
  for (const auto& [key, w] : origins)
    if (key == name) return w;
  std::string option = name;
  std::replace(option.begin(), option.end(), '_', '-');
  return "--" + option;
}

namespace {

// What each value option takes and says, in the help's order of kValueOptions.
struct OptionHelp {
  const char* meta;
  const char* help;
};

// Matched to kValueOptions by position alone: an option added, removed or moved there needs the
// same change here, or the help texts shift to the wrong options.
const OptionHelp kOptionHelp[] = {
    {"LON,LAT", "the upper edge's first corner, deg (required)"},
    {"DEG", "strike, deg (required)"},
    {"DEG", "dip, deg, above 0 and at most 90 (required)"},
    {"KM",
     "length along strike, km (required without a magnitude; default S(M0)/W); lengths are "
     "taken on the 0.001 km grid"},
    {"KM", "width down dip, km; or --seismogenic-depth"},
    {"TOP,BOTTOM",
     "km: W = min(W(M0), (BOTTOM - top depth)/sin dip), W(M0) = S(M0)/L when a magnitude is "
     "given (a width from the layer rounded down to 0.001 km)"},
    {"KM", "depth of the upper edge, km (default: TOP of --seismogenic-depth; required without it)"},
    {"MW", "moment magnitude, 5 to 8.5 (default: M0 from the fault's area S = L*W)"},
    {"N·M", "seismic moment, N·m (its Mw 5 to 8.5); not with --mw"},
    {"G/CM3", "density, g/cm³, default 2.7"},
    {"KM/S", "shear-wave velocity, km/s, default 3.5"},
    {"Q0", "quality factor at 1 Hz, default 100"},
    {"QN", "Q(f) = Q0·f^QN, default 0.7"},
    {"N",
     "asperities, 1 to 4 (default: 1 below Mw 7, 2 from Mw 7; the count of --asperity-ratio's "
     "shares when that is given)"},
    {"A:B[:..]", "area shares of the asperities (default 2:1 for two, equal otherwise)"},
    {"X,Y",
     "km along strike and down dip of an asperity's centre, once per asperity (default: the "
     "middles of equal parts of the length, at a third of the width)"},
    {"X,Y",
     "the rupture start, km along strike and down dip (default: the middle of the largest "
     "asperity's lower edge)"},
    {"KM",
     "element size asked for, km (default 2.0); each area's element counts and NSUP are chosen "
     "near it so that the area makes its short-period level"},
    {"DEG", "rake, deg, -180 to 180, written into the scenario for the ground-motion models "
            "(default: unspecified)"},
    {"scaling|recipe",
     "the rise time TAU of the summation: scaling (default) 2.03e-9 (M0 in dyne·cm)^(1/3) s "
     "of each area's own moment; recipe 0.5 W/Vr of each area"},
    {"SEED",
     "every element an area of its own, starting when the rupture front reaches it perturbed "
     "by U(-1/2, 1/2) of its crossing time (side/Vr), drawn from SEED (a whole number; off by "
     "default); the run then sums NL*NW areas in place of each area, at the cost the table "
     "states"},
    {"FILE",
     "a station table (CSV), or a scenario (*.toml) whose station table or [[site]] tables "
     "and [output] formats, report and gmpe models are copied (required); a SCENARIO.toml in "
     "another folder gets a copy of the table, STEM-sites.csv, beside it (of [[site]] "
     "tables, their file names moved)"},
};

// The storage that parsing fills, so it has to outlive the CommandLine built on it. A std::map
// suits texts because its elements stay where they are while further options are added.
struct Declared {
  SourceModelOptions o;
  std::map<std::string, std::vector<std::string>> texts;
};

std::unique_ptr<CommandLine> source_model_command(Declared& d) {
  auto cli = std::make_unique<CommandLine>(
      "velmo source-model",
      "Builds the areas of a characterized source (asperities on a background) of a fault from "
      "its size and a magnitude and writes them as a scenario for velmo run, with "
      "source-model.csv beside it (every derived value with its unit and relation, also "
      "printed). The relations and their sources: docs/source-model.md.",
      "velmo source-model --origin 135.0,35.0 --strike 40 --dip 80 --length 24 --width 16 "
      "--top-depth 2 --mw 6.5 --sites examples/stations.csv -o m65.toml");
  cli->text("-o,--out,--output", d.o.output, "SCENARIO.toml",
            "the scenario to write (required); an existing file, or an existing "
            "source-model.csv or STEM-sites.csv beside it, is refused");
  cli->flag("--force", d.o.force,
            "replace an existing SCENARIO.toml, STEM.source-model.csv and STEM-sites.csv");
  cli->flag("--keep-size", d.o.keep_size,
            "build a fault whose area L*W is outside 0.5-2 times S(M0) of its magnitude "
            "(refused otherwise; outside 0.7-1.4 a warning)");
  cli->text("--from", d.o.from, "SOURCE.toml",
            "take the options from a TOML file (names with '_' for '-', e.g. shear_velocity = "
            "3.4; or the [source_model] table of a scenario written by this command, whose sites "
            "and [output] are then taken too); the command line's values win");
  // Value options are collected as raw texts instead of being converted at once, so that values
  // from the file can join them first. Indexing the map creates an empty list for each option, and
  // a list still empty after parsing means the option was not given.
  for (std::size_t i = 0; i < kValueOptions.size(); ++i)
    cli->texts("--" + kValueOptions[i], d.texts[kValueOptions[i]], kOptionHelp[i].meta,
               kOptionHelp[i].help);
  return cli;
}

}  // namespace

std::string source_model_help() {
  Declared d;
  return source_model_command(d)->help();
}

std::optional<SourceModelOptions> parse_source_model_options(const std::vector<std::string>& args,
                                                             std::string& help_out) {
  Declared d;
  const std::unique_ptr<CommandLine> cli = source_model_command(d);
  // Looked for before parsing, so help is shown even when other arguments are wrong or required
  // ones are missing. The empty result tells the caller to print help_out and stop.
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") {
      help_out = cli->help();
      return std::nullopt;
    }
  }
  cli->parse(args);
  SourceModelOptions& o = d.o;
  std::map<std::string, std::vector<std::string>>& texts = d.texts;
  GivenValues given;
  for (const std::string& name : kValueOptions) {
    if (!texts[name].empty()) given[name] = {texts[name], "--" + name, true};
  }
  if (!o.from.empty()) read_from_file(o.from, given);
  // Tested after the file is merged, so these may come from either source.
  for (const char* required : {"origin", "strike", "dip"}) {
    if (!given.count(required)) {
      throw UsageError("--" + std::string(required), "missing", true);
    }
  }
  // A magnitude can stand in for the length, which then follows from the area S(M0) divided by the
  // width.
  if (!given.count("length") && !given.count("mw") && !given.count("moment")) {
    throw UsageError("--length", "missing (it may be left out with --mw or --moment)", true);
  }
  take_values(given, o);
  // The output is taken from the command line alone; a key for it in the --from file is refused as
  // unknown.
  if (o.output.empty()) throw UsageError("-o", "missing: the scenario file to write", true);
  return o;
}

}  // namespace velmo
