// The reader of a scenario file and its station table, shared by the files that
// read its parts (scenario_file.cpp: the TOML; station_table_sites.cpp: the table).
// Problems are collected, never thrown: each names FILE:LINE and the key or column.
#pragma once

#include <toml++/toml.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "scenario/scenario_keys.h"
#include "tool/station_table.h"

namespace velmo::scenario_detail {

namespace fs = std::filesystem;

class Reader {
 public:
  Reader(std::string file, std::vector<ScenarioProblem>& problems, const std::string& base = "")
      : file_(std::move(file)), problems_(problems) {
    base_ = base.empty() ? fs::path(file_).parent_path() : fs::path(base);
  }

  Scenario read();

 private:
  std::string file_;
  fs::path base_;
  std::vector<ScenarioProblem>& problems_;
  // The scenario under construction; the station table's rows append their sites and warnings to
  // it as well.
  Scenario s_;

  void problem(const std::string& file, int line, std::string key, std::string what) {
    problems_.push_back({file, std::max(line, 1), std::move(key), std::move(what)});
  }
  void problem(int line, std::string key, std::string what) {
    problem(file_, line, std::move(key), std::move(what));
  }
  static int line_of(const toml::node& n) { return static_cast<int>(n.source().begin.line); }
  // Resolves against the scenario's folder: in folder runs, "a/../b.csv" becomes "runs/b.csv". An
  // empty name stays empty; joined to the folder it would turn into the folder itself and no
  // longer read as "no file".
  std::string path_of(const std::string& p) const {
    if (p.empty() || fs::path(p).is_absolute()) return p;
    return (base_ / p).lexically_normal().string();
  }

  void unknown_keys(const toml::table& t, const std::string& prefix,
                    const std::vector<std::string>& known) {
    for (auto&& [k, v] : t) {
      const std::string name(k.str());
      if (std::find(known.begin(), known.end(), name) != known.end()) continue;
      // The keys of the file's top: after a [table] header, TOML puts them in that table.
      static const std::vector<std::string> top = {"title", "sites", "rake", "origin_time"};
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

  // Worded with its article to follow "got " in the messages. The default takes in TOML's date,
  // time and date-time nodes.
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
    // An absent key has no line of its own, so the problem points at its table.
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
    // The problem does not stop the call: the caller gets the empty name back and must allow for
    // it.
    if (str.get().empty()) problem(line_of(str), key, "empty file name");
    return path_of(str.get());
  }

  // Whether `value` is one of `known`; when not, a problem that names the nearest.
  bool known_value(int line, const std::string& key, const std::string& what,
                   const std::string& value, const std::vector<std::string>& known) {
    // An empty reason means the value is accepted; range_problem is used the same way.
    const std::string why = known_value_problem(what, value, known);
    if (why.empty()) return true;
    problem(line, key, why);
    return false;
  }

  // An optional number at t[key] that `why_not` passes (model_keys.cpp); nullopt
  // when absent or after a problem.
  std::optional<double> checked_real(const toml::table& t, int table_line,
                                     const std::string& prefix, const std::string& key,
                                     std::string (*why_not)(double));
  void read_output_gmpe(const toml::table& output);  // [output] gmpe (model_keys.cpp)

  // A number (integer or float) at t[key]; nullopt (after a problem when required).
  std::optional<double> real(const toml::table& t, int table_line, const std::string& prefix,
                             const std::string& key, Check check, bool required,
                             double lowest = -HUGE_VAL, double highest = HUGE_VAL,
                             const char* unit = "") {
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
    if (std::string r = range_problem(v, check, lowest, highest, unit); !r.empty()) {
      problem(line_of(*n), prefix + key, r);
      return std::nullopt;
    }
    return v;
  }

  // Both bounds are inclusive. A float is refused even when whole: 3.0 gives a problem here, while
  // real() takes it.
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
    // INT64_MAX as `max` means no upper limit, which the message follows: with min 1 it says "at
    // least 1", with max 10 added "from 1 to 10".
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

  // Checks the type alone; an empty string is returned like any other, so a caller that minds must
  // test for it.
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
  void read_area_size(const toml::table& t, const std::string& prefix, AreaValues& a);
  void read_site(const toml::table& t, int n);
  void read_record(const toml::node& n, const std::string& key, RecordSource& r);
  void read_record_channel(const toml::table& t, const std::string& prefix, RecordSource& r);
  void read_amplification(const toml::node& n, const std::string& key, AmplificationSource& a);
  void read_components(const toml::table& t, const std::string& prefix, int line, SiteValues& site);
  // phase_from = "NAME" | { nearest = true, max_km = KM, among = [...] } and
  // amplification = { profile = FILE | vs30 = V, method = ... } (phase_from_keys.cpp).
  void read_phase_from(const toml::node& n, const std::string& key, SiteValues& site);
  void read_profile_amplification(const toml::table& t, const std::string& key,
                                  AmplificationSource& a);
  // The station table's columns of the same (phase_from_keys.cpp).
  void read_row_phase_from(const StationRow& row, const std::string& csv, SiteValues& site);
  bool read_row_profile_amplification(const StationRow& row, const std::string& csv,
                                      AmplificationSource& a);
  void read_sites_file(const std::string& csv, int line);
  void read_site_row(const StationTable& table, const StationRow& row);
  void read_output(const toml::table& root);
  void check_sites();
  void check_export_names();
  void read_origin_time(const toml::table& root);
};

}  // namespace velmo::scenario_detail
