// Reading and checking a scenario file (TOML) and its station table (CSV).
#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "scenario/fixed_columns.h"
#include "scenario/scenario.h"
#include "tool/constants.h"
#include "tool/names.h"
#include "tool/station_table.h"
#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

const std::vector<RealKey> kMediumKeys = {
    {"density", "RHO", "g/cm³", Check::Positive, &MediumValues::density},
    {"shear_velocity", "BETA", "km/s", Check::Positive, &MediumValues::shear_velocity},
    {"q0", "Q0", "—", Check::Positive, &MediumValues::q0},
    {"q_exponent", "QN", "—", Check::Finite, &MediumValues::q_exponent},
};

const std::vector<RealKey> kAreaKeys = {
    {"start_longitude", "HLON", "deg", Check::Finite, nullptr, &AreaValues::start_longitude},
    {"start_latitude", "HLAT", "deg", Check::Finite, nullptr, &AreaValues::start_latitude},
    {"start_depth", "HDEP", "km", Check::Finite, nullptr, &AreaValues::start_depth},
    {"length", "FLEN", "km", Check::NonNegative, nullptr, &AreaValues::length},
    {"width", "FWID", "km", Check::NonNegative, nullptr, &AreaValues::width},
    {"start_along_strike", "HX", "km", Check::Finite, nullptr, &AreaValues::start_along_strike},
    {"start_up_dip", "HY", "km", Check::Finite, nullptr, &AreaValues::start_up_dip},
    {"strike", "STRIKE", "deg", Check::Finite, nullptr, &AreaValues::strike},
    {"dip", "DIP", "deg", Check::Finite, nullptr, &AreaValues::dip},
    {"moment", "M0", "dyne·cm", Check::Finite, nullptr, &AreaValues::moment},
    {"rupture_velocity", "VR", "km/s", Check::Positive, nullptr, &AreaValues::rupture_velocity},
    {"rise_time", "TAU", "s", Check::Finite, nullptr, &AreaValues::rise_time},
    {"start_time", "TSHIFT", "s", Check::Finite, nullptr, &AreaValues::start_time},
    {"elements_along_strike", "NL", "—", Check::Count, nullptr, nullptr,
     &AreaValues::elements_along_strike},
    {"elements_along_dip", "NW", "—", Check::Count, nullptr, nullptr,
     &AreaValues::elements_along_dip},
    {"superposition", "NSUP", "—", Check::Count, nullptr, nullptr, &AreaValues::superposition},
};

// A scenario's [output] formats: records.dat itself and the export formats.
const std::vector<std::string> kOutputFormats = [] {
  std::vector<std::string> f = {"velmo"};
  f.insert(f.end(), kExportFormats.begin(), kExportFormats.end());
  return f;
}();
// A record's format: "auto" or one of the readers'.
const std::vector<std::string> kRecordFormats = [] {
  std::vector<std::string> f = {"auto"};
  f.insert(f.end(), kReadFormats.begin(), kReadFormats.end());
  return f;
}();
// A record's units: the named ones, or counts with an inventory.
const std::vector<std::string> kRecordUnits = [] {
  std::vector<std::string> u(kUnitNames.begin(), kUnitNames.end());
  u.push_back("counts");
  return u;
}();

// A record's title, from the scenario or its station table alike: what the record's
// 80-column title line holds.
std::string record_title_problem(const std::string& title) {
  return title.size() > 80 ? "longer than 80 characters" : "";
}


std::string ScenarioProblem::text() const {
  std::string t = file + ":" + std::to_string(line) + ": ";
  if (!key.empty()) t += key + ": ";
  return t + what;
}

std::string nearest_key(const std::string& name, const std::vector<std::string>& known) {
  std::string best;
  std::size_t best_d = SIZE_MAX;
  for (const std::string& k : known) {
    std::vector<std::size_t> row(k.size() + 1);
    for (std::size_t j = 0; j <= k.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= name.size(); ++i) {
      std::size_t diag = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= k.size(); ++j) {
        const std::size_t up = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (name[i - 1] == k[j - 1] ? 0 : 1)});
        diag = up;
      }
    }
    if (row[k.size()] < best_d) {
      best_d = row[k.size()];
      best = k;
    }
  }
  return best;
}

namespace {


std::string number_text(double v) {
  return shortest_real(v);
}

// The range check of a key, as a message, or "" when the value passes.
std::string range_problem(double v, Check check) {
  if (!std::isfinite(v)) return "must be a finite number (got " + number_text(v) + ")";
  if (check == Check::Positive && !(v > 0.0))
    return "must be positive (got " + number_text(v) + ")";
  if (check == Check::NonNegative && !(v >= 0.0)) {
    return "must not be negative (got " + number_text(v) + ")";
  }
  return {};
}

class Reader {
 public:
  Reader(std::string file, std::vector<ScenarioProblem>& problems)
      : file_(std::move(file)), problems_(problems) {
    base_ = fs::path(file_).parent_path();
  }

  Scenario read();

 private:
  std::string file_;
  fs::path base_;
  std::vector<ScenarioProblem>& problems_;
  Scenario s_;

  void problem(const std::string& file, int line, std::string key, std::string what) {
    problems_.push_back({file, std::max(line, 1), std::move(key), std::move(what)});
  }
  void problem(int line, std::string key, std::string what) {
    problem(file_, line, std::move(key), std::move(what));
  }
  static int line_of(const toml::node& n) { return static_cast<int>(n.source().begin.line); }
  std::string path_of(const std::string& p) const {
    if (p.empty() || fs::path(p).is_absolute()) return p;
    return (base_ / p).lexically_normal().string();
  }

  void unknown_keys(const toml::table& t, const std::string& prefix,
                    const std::vector<std::string>& known) {
    for (auto&& [k, v] : t) {
      const std::string name(k.str());
      if (std::find(known.begin(), known.end(), name) != known.end()) continue;
      static const std::vector<std::string> top = {"title", "sites"};
      if (!prefix.empty() && std::find(top.begin(), top.end(), name) != top.end()) {
        problem(static_cast<int>(k.source().begin.line), prefix + name,
                "unknown key here; \"" + name +
                    "\" belongs at the top of the file, before the first [table]");
        continue;
      }
      problem(
          static_cast<int>(k.source().begin.line ? k.source().begin.line : v.source().begin.line),
          prefix + name, "unknown key; did you mean \"" + nearest_key(name, known) + "\"?");
    }
  }

  static std::string type_name(const toml::node& n) {
    switch (n.type()) {
      case toml::node_type::string:
        return "a string";
      case toml::node_type::integer:
        return "an integer";
      case toml::node_type::floating_point:
        return "a number";
      case toml::node_type::boolean:
        return "a boolean";
      case toml::node_type::table:
        return "a table";
      case toml::node_type::array:
        return "an array";
      default:
        return "a date or time";
    }
  }

  // t[key], or nullptr (after a problem when required).
  const toml::node* given(const toml::table& t, int table_line, const std::string& prefix,
                          const std::string& key, bool required) {
    const toml::node* n = t.get(key);
    if (!n && required) problem(table_line, prefix + key, "missing");
    return n;
  }

  // `n` as a table, or nullptr after a problem that names what was `expected`.
  const toml::table* table_of(const toml::node& n, const std::string& key,
                              const std::string& expected = "a table") {
    const toml::table* t = n.as_table();
    if (!t) problem(line_of(n), key, "expected " + expected + ", got " + type_name(n));
    return t;
  }

  // A file name given as a string, taken from the scenario's folder; an empty one is a
  // problem.
  std::string file_name(const toml::value<std::string>& str, const std::string& key) {
    if (str.get().empty()) problem(line_of(str), key, "empty file name");
    return path_of(str.get());
  }

  // Whether `value` is one of `known`; when not, a problem that names the nearest.
  bool known_value(int line, const std::string& key, const std::string& what,
                   const std::string& value, const std::vector<std::string>& known) {
    if (std::find(known.begin(), known.end(), value) != known.end()) return true;
    problem(line, key,
            "unknown " + what + " \"" + value + "\"; did you mean \"" + nearest_key(value, known) +
                "\"?");
    return false;
  }

  // A number (integer or float) at t[key]; nullopt (after a problem when required).
  std::optional<double> real(const toml::table& t, int table_line, const std::string& prefix,
                             const std::string& key, Check check, bool required) {
    const toml::node* n = given(t, table_line, prefix, key, required);
    if (!n) return std::nullopt;
    double v = 0.0;
    if (const auto* f = n->as_floating_point()) {
      v = f->get();
    } else if (const auto* i = n->as_integer()) {
      v = static_cast<double>(i->get());
    } else {
      problem(line_of(*n), prefix + key, "expected a number, got " + type_name(*n));
      return std::nullopt;
    }
    if (std::string r = range_problem(v, check); !r.empty()) {
      problem(line_of(*n), prefix + key, r);
      return std::nullopt;
    }
    return v;
  }

  std::optional<std::int64_t> integer(const toml::table& t, int table_line,
                                      const std::string& prefix, const std::string& key,
                                      std::int64_t min, std::int64_t max, bool required) {
    const toml::node* n = given(t, table_line, prefix, key, required);
    if (!n) return std::nullopt;
    const auto* i = n->as_integer();
    if (!i) {
      problem(line_of(*n), prefix + key, "expected an integer, got " + type_name(*n));
      return std::nullopt;
    }
    const std::int64_t v = i->get();
    if (v < min || v > max) {
      problem(
          line_of(*n), prefix + key,
          "must be " +
              (max == INT64_MAX ? "at least " + std::to_string(min)
                                : "from " + std::to_string(min) + " to " + std::to_string(max)) +
              " (got " + std::to_string(v) + ")");
      return std::nullopt;
    }
    return v;
  }

  std::optional<std::string> string(const toml::table& t, int table_line, const std::string& prefix,
                                    const std::string& key, bool required) {
    const toml::node* n = given(t, table_line, prefix, key, required);
    if (!n) return std::nullopt;
    const auto* str = n->as_string();
    if (!str) {
      problem(line_of(*n), prefix + key, "expected a string, got " + type_name(*n));
      return std::nullopt;
    }
    return str->get();
  }

  void read_tables(const toml::node& n, const std::string& key,
                   void (Reader::*read_table)(const toml::table&, int));
  void read_medium(const toml::table& root);
  void read_area(const toml::table& t, int n);
  void read_site(const toml::table& t, int n);
  void read_record(const toml::node& n, const std::string& key, RecordSource& r);
  void read_amplification(const toml::node& n, const std::string& key, AmplificationSource& a);
  void read_components(const toml::table& t, const std::string& prefix, int line, SiteValues& site);
  void read_sites_file(const std::string& csv, int line);
  void read_site_row(const StationTable& table, const StationRow& row);
  void read_output(const toml::table& root);
  void check_sites();
  void check_export_names();
};

std::vector<std::string> names_of(const std::vector<RealKey>& keys) {
  std::vector<std::string> v;
  for (const RealKey& k : keys) v.push_back(k.key);
  return v;
}

// The tables [[key]] at `n`, each given to `read_table` with its 1-based number.
void Reader::read_tables(const toml::node& n, const std::string& key,
                         void (Reader::*read_table)(const toml::table&, int)) {
  const toml::array* a = n.as_array();
  if (!a || !a->is_array_of_tables()) {
    problem(line_of(n), key, "expected tables [[" + key + "]], got " + type_name(n));
    return;
  }
  int i = 0;
  for (const toml::node& e : *a) (this->*read_table)(*e.as_table(), ++i);
}

void Reader::read_medium(const toml::table& root) {
  const toml::node* n = given(root, 1, "", "medium", true);
  if (!n) return;
  const toml::table* t = table_of(*n, "medium");
  if (!t) return;
  unknown_keys(*t, "medium.", names_of(kMediumKeys));
  for (const RealKey& k : kMediumKeys) {
    if (auto v = real(*t, line_of(*t), "medium.", k.key, k.check, true)) s_.medium.*k.medium = *v;
  }
}

void Reader::read_area(const toml::table& t, int n) {
  const std::string prefix = "area[" + std::to_string(n) + "].";
  unknown_keys(t, prefix, names_of(kAreaKeys));
  AreaValues a;
  a.line = line_of(t);
  for (const RealKey& k : kAreaKeys) {
    if (k.check == Check::Count) {
      // An I5 field: at most 99999.
      if (auto v = integer(t, a.line, prefix, k.key, 1, 99999, true)) a.*k.count = *v;
    } else if (auto v = real(t, a.line, prefix, k.key, k.check, true)) {
      a.*k.area = *v;
    }
  }
  s_.areas.push_back(a);
}

void Reader::read_record(const toml::node& n, const std::string& key, RecordSource& r) {
  if (const auto* str = n.as_string()) {
    r.file = file_name(*str, key);
    return;
  }
  const toml::table* t = table_of(n, key, "a file name or a table");
  if (!t) return;
  const std::string prefix = key + ".";
  unknown_keys(*t, prefix,
               {"file", "format", "units", "channel", "start", "inventory", "index", "title",
                "ihd2", "ihd4"});
  const int line = line_of(*t);
  if (auto f = string(*t, line, prefix, "file", true)) r.file = path_of(*f);
  if (auto f = string(*t, line, prefix, "format", false)) {
    known_value(line_of(*t->get("format")), prefix + "format", "format", *f, kRecordFormats);
    r.format = *f;
  }
  if (auto u = string(*t, line, prefix, "units", false)) {
    known_value(line_of(*t->get("units")), prefix + "units", "units", *u, kRecordUnits);
    r.units = *u;
  }
  if (auto c = string(*t, line, prefix, "channel", false)) r.channel = *c;
  if (auto v = string(*t, line, prefix, "title", false)) {
    if (const std::string why = record_title_problem(*v); !why.empty())
      problem(line_of(*t->get("title")), prefix + "title", why);
    r.title = *v;
  }
  if (auto v = integer(*t, line, prefix, "ihd2", kI8Lowest, kI8Highest, false))
    r.ihd2 = static_cast<std::int32_t>(*v);
  if (auto v = integer(*t, line, prefix, "ihd4", kI8Lowest, kI8Highest, false))
    r.ihd4 = static_cast<std::int32_t>(*v);
  if (auto i = string(*t, line, prefix, "inventory", false)) r.inventory = path_of(*i);
  if (auto v = real(*t, line, prefix, "start", Check::NonNegative, false)) r.start = *v;
  if (auto i = integer(*t, line, prefix, "index", 1, INT32_MAX, false))
    r.index = static_cast<int>(*i);
  // A record of a waveform-record file (a fort.2) is used as its lines stand.
  r.legacy = r.format == "velmo" || (r.format.empty() && t->get("index"));
  if (r.legacy) {
    for (const char* k : {"units", "channel", "inventory", "start", "title", "ihd2", "ihd4"}) {
      if (t->get(k)) {
        problem(line_of(*t->get(k)), prefix + k,
                "not used with a record of a waveform-record file (format \"velmo\")");
      }
    }
  }
}

void Reader::read_amplification(const toml::node& n, const std::string& key,
                                AmplificationSource& a) {
  if (n.is_number()) {
    a.kind = AmplificationSource::Constant;
    a.constant =
        n.is_integer() ? static_cast<double>(n.as_integer()->get()) : n.as_floating_point()->get();
    if (std::string r = range_problem(a.constant, Check::Finite); !r.empty()) {
      problem(line_of(n), key, r);
    } else if (!fixed_real(a.constant, 15, 8)) {
      problem(
          line_of(n), key,
          number_text(a.constant) + " does not fit the 15 columns of a spectrum record exactly");
    }
    return;
  }
  if (const auto* str = n.as_string()) {
    a.kind = AmplificationSource::Table;
    a.file = file_name(*str, key);
    return;
  }
  const toml::table* t = table_of(n, key, "a number, a file name or a table");
  if (!t) return;
  const std::string prefix = key + ".";
  unknown_keys(*t, prefix, {"file", "index"});
  a.kind = AmplificationSource::Legacy;
  if (auto f = string(*t, line_of(*t), prefix, "file", true)) a.file = path_of(*f);
  if (auto i = integer(*t, line_of(*t), prefix, "index", 1, INT32_MAX, false)) {
    a.index = static_cast<int>(*i);
  }
}

// `record` (one component) or `records = { h1, h2, azimuths = [a1, a2] }` (two); the
// amplification one for all components, or `{ h1 = ..., h2 = ... }` one each.
void Reader::read_components(const toml::table& t, const std::string& prefix, int line,
                             SiteValues& site) {
  const toml::node* one = t.get("record");
  const toml::node* two = t.get("records");
  if (one && two) {
    problem(line_of(*two), prefix + "records", "give either record or records, not both");
    return;
  }
  if (!one && !two) {
    problem(line, prefix + "record", "missing");
  } else if (one) {
    ComponentValues c;
    c.record_line = line_of(*one);
    c.record_key = "record";
    read_record(*one, prefix + "record", c.record);
    site.components.push_back(c);
  } else if (const toml::table* rt =
                 table_of(*two, prefix + "records", "{ h1 = ..., h2 = ..., azimuths = [...] }")) {
    const std::string p = prefix + "records.";
    unknown_keys(*rt, p, {"h1", "h2", "azimuths"});
    for (const char* label : {"h1", "h2"}) {
      ComponentValues c;
      c.label = label;
      c.record_key = std::string("records.") + label;
      c.amplification_key = "amplification";
      if (const toml::node* r = rt->get(label)) {
        c.record_line = line_of(*r);
        read_record(*r, p + label, c.record);
      } else {
        problem(line_of(*rt), p + label, "missing");
      }
      site.components.push_back(c);
    }
    const toml::node* az = rt->get("azimuths");
    const toml::array* a = az ? az->as_array() : nullptr;
    if (!az) {
      problem(line_of(*rt), p + "azimuths", "missing: [azimuth of h1, azimuth of h2] in degrees");
    } else if (!a || a->size() != 2) {
      problem(line_of(*az), p + "azimuths", "expected two numbers, degrees from north");
    } else {
      for (std::size_t i = 0; i < 2; ++i) {
        const toml::node& e = *a->get(i);
        const double v = e.is_integer()          ? static_cast<double>(e.as_integer()->get())
                         : e.is_floating_point() ? e.as_floating_point()->get()
                                                 : std::nan("");
        if (!(v >= 0.0 && v < 360.0)) {
          problem(line_of(e), p + "azimuths", "expected degrees from 0 to below 360");
        } else {
          site.components[i].azimuth = v;
        }
      }
    }
  }
  if (site.components.empty()) site.components.resize(1);

  const toml::node* a = given(t, line, prefix, "amplification", true);
  if (!a) return;
  const toml::table* at = a->as_table();
  if (at && (at->get("h1") || at->get("h2"))) {
    if (site.components.size() != 2) {
      problem(line_of(*a), prefix + "amplification",
              "one amplification per component (h1, h2) needs records = { h1, h2 }");
      return;
    }
    unknown_keys(*at, prefix + "amplification.", {"h1", "h2"});
    for (ComponentValues& c : site.components) {
      c.amplification_key = "amplification." + c.label;
      if (const toml::node* n = at->get(c.label)) {
        c.amplification_line = line_of(*n);
        read_amplification(*n, prefix + c.amplification_key, c.amplification);
      } else {
        problem(line_of(*at), prefix + c.amplification_key, "missing");
      }
    }
    return;
  }
  read_amplification(*a, prefix + "amplification", site.components.front().amplification);
  for (ComponentValues& c : site.components) {
    c.amplification_line = line_of(*a);
    c.amplification_of_h1 = &c != &site.components.front();
    c.amplification = site.components.front().amplification;
  }
}

void Reader::read_site(const toml::table& t, int n) {
  const std::string prefix = "site[" + std::to_string(n) + "].";
  unknown_keys(t, prefix,
               {"name", "longitude", "latitude", "level_factor", "nonlinear", "record", "records",
                "amplification"});
  SiteValues site;
  const int line = line_of(t);
  site.origin = file_ + ":" + std::to_string(line);
  site.key = "site[" + std::to_string(n) + "]";
  if (auto v = string(t, line, prefix, "name", true)) site.name = *v;
  if (auto v = real(t, line, prefix, "longitude", Check::Finite, true)) site.longitude = *v;
  if (auto v = real(t, line, prefix, "latitude", Check::Finite, true)) site.latitude = *v;
  if (auto v = real(t, line, prefix, "level_factor", Check::Finite, false)) site.level_factor = *v;
  if (const toml::node* nl = t.get("nonlinear")) {
    if (const toml::table* nt = table_of(*nl, prefix + "nonlinear")) {
      const std::string p = prefix + "nonlinear.";
      unknown_keys(*nt, p, {"onset", "time_scale", "damping"});
      site.nonlinear = true;
      const int at = line_of(*nt);
      struct {
        const char* key;
        double* value;
      } parts[] = {
          {"onset", &site.onset}, {"time_scale", &site.time_scale}, {"damping", &site.damping}};
      for (auto& part : parts) {
        if (auto v = real(*nt, at, p, part.key, Check::Finite, true)) *part.value = *v;
      }
    }
  }
  read_components(t, prefix, line, site);
  s_.sites.push_back(site);
}

// ------------------------------------------------------------------ station table

bool csv_number(const std::string& text, double& v) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}

bool csv_integer(const std::string& text, std::int64_t& v) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}

void Reader::read_sites_file(const std::string& given, int toml_line) {
  const std::string csv = path_of(given);
  s_.sites_file = csv;
  static const StationColumns kColumns{
      {"name", "longitude", "latitude", "level_factor", "onset", "time_scale", "damping",
       "record", "record_format", "record_index", "record_units", "record_channel",
       "record_start", "record_inventory", "amplification", "amplification_index",
       "record_title", "record_ihd2", "record_ihd4"},
      {"name", "longitude", "latitude", "record", "amplification"},
      {}};
  std::ifstream in(csv, std::ios::binary);
  if (!in) {
    problem(toml_line, "sites", "cannot read \"" + csv + "\"");
    return;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  StationTable table;
  try {
    table = read_station_table(csv, text, kColumns);
  } catch (const ToolError& e) {
    problem(toml_line, "sites", e.what());
    return;
  }
  for (const std::string& w : table.warnings) s_.warnings.push_back(w);
  for (const StationProblem& p : table.problems)
    problem(csv, p.origin.line, p.column.empty() ? "row" : p.column, p.what);
  if (!table.has_header) {
    problem(csv, 1, "sites",
            table.rows.empty() ? "the station table is empty (no header row)"
                               : "the station table has no header row naming its columns");
    return;
  }
  for (const StationRow& row : table.rows) read_site_row(table, row);
}

// One row of the station table: a site of one component, checked as a [[site]] is.
void Reader::read_site_row(const StationTable& table, const StationRow& row) {
  const std::string& csv = table.file;
  const int number = row.origin.line;
  std::map<std::string, std::string> cell = row.cells;
  SiteValues site;
  site.origin = csv + ":" + std::to_string(number);
  // Problems of a row name the column; the row is the line.
  // A column the header lacks is reported once, on the header.
  auto in_header = [&](const char* col) {
    return std::find(table.columns.begin(), table.columns.end(), col) != table.columns.end();
  };
  auto need = [&](const char* col) -> const std::string* {
    auto it = cell.find(col);
    if (it == cell.end()) {
      if (in_header(col)) problem(csv, number, col, "missing");
      return nullptr;
    }
    return &it->second;
  };
  auto number_cell = [&](const char* col, double& out, Check check, bool required) -> bool {
    auto it = cell.find(col);
    if (it == cell.end()) {
      if (required && in_header(col)) problem(csv, number, col, "missing");
      return false;
    }
    double v = 0.0;
    if (!csv_number(it->second, v)) {
      problem(csv, number, col, "expected a number, got \"" + it->second + "\"");
      return false;
    }
    if (std::string r = range_problem(v, check); !r.empty()) {
      problem(csv, number, col, r);
      return false;
    }
    out = v;
    return true;
  };
  if (const std::string* v = need("name")) site.name = *v;
  number_cell("longitude", site.longitude, Check::Finite, true);
  number_cell("latitude", site.latitude, Check::Finite, true);
  number_cell("level_factor", site.level_factor, Check::Finite, false);
  if (cell.count("onset") || cell.count("time_scale") || cell.count("damping")) {
    site.nonlinear = true;
    number_cell("onset", site.onset, Check::Finite, true);
    number_cell("time_scale", site.time_scale, Check::Finite, true);
    number_cell("damping", site.damping, Check::Finite, true);
  }
  ComponentValues c;
  c.record_line = c.amplification_line = number;
  if (const std::string* v = need("record")) c.record.file = path_of(*v);
  if (auto it = cell.find("record_format"); it != cell.end()) c.record.format = it->second;
  if (auto it = cell.find("record_units"); it != cell.end()) c.record.units = it->second;
  if (auto it = cell.find("record_channel"); it != cell.end()) c.record.channel = it->second;
  if (auto it = cell.find("record_title"); it != cell.end()) {
    if (const std::string why = record_title_problem(it->second); !why.empty())
      problem(csv, number, "record_title", why);
    c.record.title = it->second;
  }
  for (const char* col : {"record_ihd2", "record_ihd4"}) {
    auto it = cell.find(col);
    if (it == cell.end()) continue;
    std::int64_t v = 0;
    if (!csv_integer(it->second, v) || v < kI8Lowest || v > kI8Highest) {
      problem(csv, number, col,
              "expected an integer of at most 8 digits, got \"" + it->second + "\"");
    }
    (col[10] == '2' ? c.record.ihd2 : c.record.ihd4) = static_cast<std::int32_t>(v);
  }
  if (auto it = cell.find("record_inventory"); it != cell.end()) {
    c.record.inventory = path_of(it->second);
  }
  number_cell("record_start", c.record.start, Check::NonNegative, false);
  if (auto it = cell.find("record_index"); it != cell.end()) {
    std::int64_t i = 0;
    if (!csv_integer(it->second, i) || i < 1 || i > INT32_MAX) {
      problem(csv, number, "record_index",
              "expected a record number from 1, got \"" + it->second + "\"");
    }
    c.record.index = static_cast<int>(i);
  }
  c.record.legacy =
      c.record.format == "velmo" || (c.record.format.empty() && cell.count("record_index"));
  if (const std::string* v = need("amplification")) {
    double value = 0.0;
    if (cell.count("amplification_index")) {
      c.amplification.kind = AmplificationSource::Legacy;
      c.amplification.file = path_of(*v);
      std::int64_t i = 0;
      const std::string& t = cell["amplification_index"];
      if (!csv_integer(t, i) || i < 1 || i > INT32_MAX) {
        problem(csv, number, "amplification_index",
                "expected a record number from 1, got \"" + t + "\"");
      }
      c.amplification.index = static_cast<int>(i);
    } else if (csv_number(*v, value)) {
      c.amplification.kind = AmplificationSource::Constant;
      c.amplification.constant = value;
      if (std::string r = range_problem(value, Check::Finite); !r.empty()) {
        problem(csv, number, "amplification", r);
      } else if (!fixed_real(value, 15, 8)) {
        problem(csv, number, "amplification",
                number_text(value) + " does not fit the 15 columns of a spectrum record exactly");
      }
    } else {
      c.amplification.kind = AmplificationSource::Table;
      c.amplification.file = path_of(*v);
    }
  }
  site.components.push_back(c);
  s_.sites.push_back(site);
}

void Reader::read_output(const toml::table& root) {
  fs::path scenario(file_);
  std::string stem = scenario.stem().string();
  if (stem == scenario.filename().string()) stem += ".out";
  s_.output.directory = (base_ / stem).string();
  if (s_.output.directory.empty()) s_.output.directory = stem;
  const toml::node* n = root.get("output");
  if (!n) return;
  const toml::table* t = table_of(*n, "output");
  if (!t) return;
  unknown_keys(*t, "output.", {"directory", "formats", "report"});
  if (auto d = string(*t, line_of(*t), "output.", "directory", false)) {
    if (d->empty()) {
      problem(line_of(*t->get("directory")), "output.directory", "empty directory name");
    } else {
      s_.output.directory = path_of(*d);
    }
  }
  if (const toml::node* f = t->get("formats")) {
    const toml::array* a = f->as_array();
    if (!a) {
      problem(line_of(*f), "output.formats", "expected an array of strings, got " + type_name(*f));
    } else {
      for (const toml::node& e : *a) {
        const auto* str = e.as_string();
        if (!str) {
          problem(line_of(e), "output.formats", "expected a string, got " + type_name(e));
          continue;
        }
        const std::string name = str->get();
        if (!known_value(line_of(e), "output.formats", "format", name, kOutputFormats)) continue;
        if (std::find(s_.output.formats.begin(), s_.output.formats.end(), name) !=
            s_.output.formats.end()) {
          problem(line_of(e), "output.formats", "\"" + name + "\" is given twice");
        } else {
          s_.output.formats.push_back(name);
        }
      }
    }
  }
  if (const toml::node* r = t->get("report")) {
    if (const auto* b = r->as_boolean()) {
      s_.output.report = b->get();
    } else {
      problem(line_of(*r), "output.report", "expected true or false, got " + type_name(*r));
    }
  }
}

void Reader::check_sites() {
  std::size_t records = 0;
  for (const SiteValues& site : s_.sites) records += site.components.size();
  if (records > static_cast<std::size_t>(kSiteLimit)) {
    problem(1, "sites",
            std::to_string(records) +
                " records to synthesise (sites × components); a run takes at most " +
                std::to_string(kSiteLimit));
  }
  std::set<std::string> seen;
  for (const SiteValues& site : s_.sites) {
    const auto colon = site.origin.rfind(':');
    const std::string file = site.origin.substr(0, colon);
    const int line = std::stoi(site.origin.substr(colon + 1));
    if (site.name.empty()) continue;  // reported as missing
    if (!seen.insert(site.name).second) {
      problem(file, line, site.key + ".name", "\"" + site.name + "\" names another site too");
    }
  }
}

// The exported files are named after the sites.
void Reader::check_export_names() {
  const bool exports = std::any_of(s_.output.formats.begin(), s_.output.formats.end(),
                                   [](const std::string& f) { return f != "velmo"; });
  if (!exports) return;
  for (const SiteValues& site : s_.sites) {
    const bool ok =
        !site.name.empty() && std::all_of(site.name.begin(), site.name.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        });
    if (ok || site.name.empty()) continue;
    const auto colon = site.origin.rfind(':');
    problem(site.origin.substr(0, colon), std::stoi(site.origin.substr(colon + 1)),
            site.key.empty() ? "name" : site.key + ".name",
            "\"" + site.name +
                "\": the exported files are named after the site, so its name may hold letters, "
                "digits, '-' and '_' only");
  }
}

Scenario Reader::read() {
  s_.file = file_;
  toml::table root;
  try {
    root = toml::parse_file(file_);
  } catch (const toml::parse_error& e) {
    std::string what(e.description());
    if (!fs::exists(file_)) what = "cannot read the scenario file";
    problem(static_cast<int>(e.source().begin.line), "", what);
    return s_;
  }
  unknown_keys(root, "", {"title", "medium", "area", "sites", "site", "output"});
  if (auto t = string(root, 1, "", "title", false)) s_.title = *t;
  read_medium(root);

  if (const toml::node* n = root.get("area")) {
    read_tables(*n, "area", &Reader::read_area);
  } else {
    problem(1, "area", "missing: at least one [[area]] table");
  }

  const toml::node* sites = root.get("sites");
  const toml::node* inline_sites = root.get("site");
  if (sites && inline_sites) {
    problem(line_of(*sites), "sites",
            "give the sites either as a station table or as [[site]] tables, not both");
  } else if (sites) {
    if (const auto* str = sites->as_string()) {
      read_sites_file(str->get(), line_of(*sites));
    } else {
      problem(line_of(*sites), "sites", "expected a file name, got " + type_name(*sites));
    }
  } else if (inline_sites) {
    read_tables(*inline_sites, "site", &Reader::read_site);
  }
  if (!sites && !inline_sites) problem(1, "sites", "missing: a station table or [[site]] tables");
  if (sites && sites->is_string() && s_.sites.empty() && !s_.sites_file.empty()) {
    problem(line_of(*sites), "sites", "the station table \"" + s_.sites_file + "\" lists no site");
  }
  check_sites();
  read_output(root);
  check_export_names();
  return s_;
}

}  // namespace

Scenario read_scenario(const std::string& file, std::vector<ScenarioProblem>& problems) {
  Reader reader(file, problems);
  return reader.read();
}

}  // namespace velmo
