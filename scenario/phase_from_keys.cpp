// The keys of sites without a record of their own: phase_from, and the amplification
// of a soil profile or a Vs30; in a [[site]] table and in a station table's columns.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "scenario/scenario_reader.h"
#include "sites/generic_profile.h"
#include "sites/profile_amplification.h"
#include "tool/tool_error.h"

namespace velmo::scenario_detail {

namespace {

// The whole text has to be a number: for "12km" from_chars stops at the k, short of the end, and
// the answer is false. It also reads "inf" and "nan", which isfinite turns away. v may already be
// overwritten when the answer is false, so use it only on true.
bool number_text_of(const std::string& text, double& v) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

// An empty text means the distance is accepted. The test is written as v > 0.0 so that a NaN,
// which compares false, gets the problem text as well. The table form and the station column share
// this rule.
std::string max_km_problem(double v) {
  return v > 0.0 ? "" : "expected a distance above 0 km (got " + number_text(v) + ")";
}

}  // namespace

// A string names the donor and a table asks for the nearest site. Problems are collected rather
// than thrown, and the value is stored even after one, so the rest of the scenario can still be
// checked; only a value that is neither form leaves phase_from unset.
void Reader::read_phase_from(const toml::node& n, const std::string& key, SiteValues& site) {
  PhaseFrom p;
  p.line = line_of(n);
  p.key = key;
  if (const auto* str = n.as_string()) {
    p.site = str->get();
    if (p.site.empty()) problem(p.line, key, "expected a site's name");
    site.phase_from = p;
    return;
  }
  const toml::table* t = table_of(n, key, "a site's name or { nearest = true, max_km = ... }");
  if (!t) return;
  const std::string prefix = key + ".";
  unknown_keys(*t, prefix, {"nearest", "max_km", "among"});
  const toml::node* nearest = t->get("nearest");
  // Absent, not a boolean and false all fall here; the order of the tests keeps the null pointers
  // from being followed. An absent key is reported at the line of phase_from itself.
  if (!nearest || !nearest->as_boolean() || !nearest->as_boolean()->get()) {
    problem(nearest ? line_of(*nearest) : p.line, prefix + "nearest",
            "expected nearest = true (or phase_from = \"NAME\")");
  }
  // Set even after the problem above, so that mistakes in max_km and among are told in the same
  // pass.
  p.nearest = true;
  p.max_km = checked_real(*t, p.line, prefix, "max_km", max_km_problem);
  if (const toml::node* among = t->get("among")) {
    const toml::array* a = among->as_array();
    if (!a || a->empty()) {
      problem(line_of(*among), prefix + "among", "expected an array of site names");
    } else {
      for (const toml::node& e : *a) {
        // A bad entry is reported at its own line and left out while the others stay: ["A", 3,
        // "B"] gives one problem and the names A and B.
        if (const auto* s = e.as_string(); s && !s->get().empty()) {
          p.among.push_back(s->get());
        } else {
          problem(line_of(e), prefix + "among", "expected a site's name, got " + type_name(e));
        }
      }
    }
  }
  site.phase_from = p;
}

void Reader::read_profile_amplification(const toml::table& t, const std::string& key,
                                        AmplificationSource& a) {
  const std::string prefix = key + ".";
  unknown_keys(t, prefix, {"profile", "vs30", "method"});
  const int line = line_of(t);
  // With both keys there is no telling which one is meant, so the source is left as it came in.
  if (t.get("profile") && t.get("vs30")) {
    problem(line, prefix + "vs30", "give either profile or vs30, not both");
    return;
  }
  // The method applies to both kinds, so it is read before they part. An unknown one is reported
  // and a.method keeps its earlier value.
  if (auto m = string(t, line, prefix, "method", false)) {
    if (known_value(line_of(*t.get("method")), prefix + "method", "method", *m,
                    kAmplificationMethods))
      a.method = *m;
  }
  if (t.get("profile")) {
    a.kind = AmplificationSource::Profile;
    if (auto f = string(t, line, prefix, "profile", true)) {
      if (f->empty()) problem(line_of(*t.get("profile")), prefix + "profile", "empty file name");
      a.file = path_of(*f);
    }
    return;
  }
  // Reached whenever profile is absent, so a table with neither key is treated as a Vs30 one.
  a.kind = AmplificationSource::Vs30;
  if (auto v = checked_real(t, line, prefix, "vs30", [](double v) {
        return generic_vs30_problem(v);
      }))
    a.vs30 = *v;
}

// The station table's counterpart of read_phase_from, with one column for each key. The word
// "nearest" in the column selects the search, so a site of that name can be a donor only through
// the string form in a [[site]] table.
void Reader::read_row_phase_from(const StationRow& row, const std::string& csv, SiteValues& site) {
  const std::string* given = row.get("phase_from");
  const int line = row.origin.line;
  // Checked before the return for an absent phase_from, so that a row with only these companion
  // columns is told about them.
  for (const char* col : {"phase_from_max_km", "phase_from_among"}) {
    if (row.get(col) && (!given || *given != "nearest"))
      problem(csv, line, col, "goes with phase_from = nearest");
  }
  if (!given) return;
  PhaseFrom p;
  p.line = line;
  p.key = "phase_from";
  if (*given == "nearest") {
    p.nearest = true;
    if (const std::string* km = row.get("phase_from_max_km")) {
      double v = 0.0;
      if (!number_text_of(*km, v) || !max_km_problem(v).empty()) {
        problem(csv, line, "phase_from_max_km",
                "expected a distance above 0 km, got " + quoted_value(*km));
      } else {
        p.max_km = v;
      }
    }
    if (const std::string* among = row.get("phase_from_among")) {
      // Names are split at blanks, and runs of blanks give no empty names. For "A01  B02" the
      // blank at 3 yields A01, the one at 4 yields nothing, and the last search finds none, so min
      // puts the end at 8 and yields B02.
      std::size_t from = 0;
      while (from < among->size()) {
        const std::size_t blank = std::min(among->find(' ', from), among->size());
        if (blank > from) p.among.push_back(among->substr(from, blank - from));
        from = blank + 1;
      }
    }
  } else {
    p.site = *given;
  }
  site.phase_from = p;
}

// True means that the row gives a profile or a Vs30, even one refused with a problem; false means
// that it gives neither. The caller must therefore not take true for a valid source: the problems
// tell that.
bool Reader::read_row_profile_amplification(const StationRow& row, const std::string& csv,
                                            AmplificationSource& a) {
  const std::string* profile = row.get("amplification_profile");
  const std::string* vs30 = row.get("amplification_vs30");
  const std::string* method = row.get("amplification_method");
  const int line = row.origin.line;
  if (!profile && !vs30) {
    if (method) problem(csv, line, "amplification_method", "goes with amplification_profile or amplification_vs30");
    return false;
  }
  if (row.get("amplification")) {
    problem(csv, line, profile ? "amplification_profile" : "amplification_vs30",
            "give either amplification or this column, not both");
    return true;
  }
  if (profile && vs30) {
    problem(csv, line, "amplification_vs30", "give either amplification_profile or amplification_vs30, not both");
    return true;
  }
  if (method) {
    const std::string why = known_value_problem("method", *method, kAmplificationMethods);
    if (!why.empty()) problem(csv, line, "amplification_method", why);
    else a.method = *method;
  }
  if (profile) {
    a.kind = AmplificationSource::Profile;
    a.file = path_of(*profile);
    return true;
  }
  a.kind = AmplificationSource::Vs30;
  double v = 0.0;
  // The text must be a number before its range is judged, so one bad cell gives one problem;
  // a.vs30 changes only when both tests pass.
  if (!number_text_of(*vs30, v)) {
    problem(csv, line, "amplification_vs30", "expected a number (m/s), got " + quoted_value(*vs30));
  } else if (const std::string why = generic_vs30_problem(v); !why.empty()) {
    problem(csv, line, "amplification_vs30", why);
  } else {
    a.vs30 = v;
  }
  return true;
}

}  // namespace velmo::scenario_detail
