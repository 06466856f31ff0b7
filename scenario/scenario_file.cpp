// Reading and checking a scenario file (TOML); its station table is read by
// station_table_sites.cpp, its keys and value checks are scenario_keys.cpp's.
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
#include "scenario/scenario_keys.h"
#include "scenario/scenario_reader.h"
#include "source/fault_metrics.h"
#include "tool/constants.h"
#include "tool/arithmetic_mode.h"
#include "tool/input_file.h"
#include "tool/interruption.h"
#include "tool/keep_mode.h"
#include "tool/names.h"
#include "tool/tool_error.h"

namespace velmo {

namespace scenario_detail {

// The tables [[key]] at `n`, each given to `read_table` with its 1-based number.
void Reader::read_tables(const toml::node& n, const std::string& key,
                         void (Reader::*read_table)(const toml::table&, int)) {
  // An array qualifies only when it is non-empty and holds nothing but tables, so `area = []`, a
  // single [area] table and a mixed array are all refused here. The loop below relies on that when
  // it dereferences as_table() without a test.
  const toml::array* a = n.as_array();
  if (!a || !a->is_array_of_tables()) {
    problem(line_of(n), key, "expected tables [[" + key + "]], got " + type_name(n));
    return;
  }
  // Incremented before use, so the first table is number 1 and its messages read "area[1]." or
  // "site[1].".
  int i = 0;
  for (const toml::node& e : *a) {
    stop_if_interrupted();  // a stop point a table, as the check of a station table has a row
    (this->*read_table)(*e.as_table(), ++i);
  }
}

void Reader::read_medium(const toml::table& root) {
  // The 1 is the line a message about an absent table is filed under, as a table that is not there
  // has no line of its own.
  const toml::node* n = given(root, 1, "", "medium", true);
  if (!n) return;
  const toml::table* t = table_of(*n, "medium");
  if (!t) return;
  unknown_keys(*t, "medium.", names_of(kMediumKeys));
  // Driven by the key table: each entry's `medium` pointer-to-member says which field receives the
  // value, so an entry added to kMediumKeys must set it. A value that could not be read leaves the
  // field at its default of 0.
  for (const RealKey& k : kMediumKeys) {
    if (auto v = real(*t, line_of(*t), "medium.", k.key, k.check, true, k.lowest, k.highest,
                      k.unit))
      s_.medium.*k.medium = *v;
  }
}

// The area's size: exactly one of moment (dyne·cm), moment_nm (N·m) and mw, as M0.
void Reader::read_area_size(const toml::table& t, const std::string& prefix, AreaValues& a) {
  // Every size key present is collected before judging, so that "none" and "more than one" are
  // told apart. With all three given the message names just the first two in the order of
  // kAreaSizeKeys.
  std::vector<std::string> given_keys;
  for (const char* k : kAreaSizeKeys)
    if (t.get(k)) given_keys.push_back(k);
  if (given_keys.size() != 1) {
    problem(a.line, prefix + (given_keys.empty() ? "moment" : given_keys[1]),
            given_keys.empty() ? "missing: give one of moment (dyne·cm), moment_nm (N·m) or mw"
                               : "give one of moment, moment_nm and mw, not " + given_keys[0] +
                                     " and " + given_keys[1]);
    return;
  }
  const std::string& key = given_keys[0];
  // The check is no more than Finite because the limits apply to the moment, not to the number as
  // written: a zero or negative mw is a legitimate magnitude, and a Positive check would refuse
  // it.
  const std::optional<double> v = real(t, a.line, prefix, key, Check::Finite, true);
  if (!v) return;
  a.size_key = key;
  a.size_given = *v;
  // The conversion can leave the range of a double: mw = 300 gives 10^459.1, which is infinite,
  // and mw = -300 gives a power that underflows to 0. The test that follows is a negated "within
  // range", so both ends are caught, and a NaN as well.
  a.moment = area_moment_dyne_cm(key, *v);
  // A zero moment gives no magnitude, and one beyond any earthquake no finite record.
  if (!(a.moment > 0.0 && a.moment <= kLargestMomentDyneCm)) {
    const toml::node& n = *t.get(key);
    // For mw the limit is shown as a magnitude, cut down (not rounded) to two decimals, so that
    // the number printed is itself accepted: a limit of 10.567 would be shown as 10.56, whereas
    // 10.57 would be refused if the user typed it.
    if (key == "mw") {
      problem(line_of(n), prefix + key,
              "must give a moment from 0 to " + number_text(kLargestMomentDyneCm) +
                  " dyne·cm, Mw at most " +
                  number_text(std::floor(moment_magnitude(newton_metre_from_dyne_cm(kLargestMomentDyneCm)) * 100) / 100) +
                  " (got " + number_text(*v) + ")");
    } else {
      // The limit is put in the unit the user wrote, and 1 N·m is 1e7 dyne·cm. `*v` is what was
      // given, not the converted moment.
      problem(line_of(n), prefix + key,
              range_problem(*v, Check::Positive, 0.0,
                            key == "moment" ? kLargestMomentDyneCm : kLargestMomentDyneCm / 1e7,
                            key == "moment" ? "dyne·cm" : "N·m"));
    }
  }
}

void Reader::read_area(const toml::table& t, int n) {
  const std::string prefix = "area[" + std::to_string(n) + "].";
  std::vector<std::string> names = names_of(kAreaKeys);
  // The first size key, "moment", is skipped because kAreaKeys already lists it. The other size
  // keys and "rake" have no entry there and must be added by hand, or they would be reported as
  // unknown.
  names.insert(names.end(), std::begin(kAreaSizeKeys) + 1, std::end(kAreaSizeKeys));
  names.push_back("rake");
  unknown_keys(t, prefix, names);
  AreaValues a;
  // Must be set before read_area_size, which files its missing or duplicate size problem under
  // a.line.
  a.line = line_of(t);
  read_area_size(t, prefix, a);
  a.rake = checked_real(t, a.line, prefix, "rake", rake_problem);
  for (const RealKey& k : kAreaKeys) {
    // Reading it again here as a required key would report a missing moment for each area sized by
    // mw or moment_nm.
    if (k.area == &AreaValues::moment) continue;  // read_area_size's
    // A Count entry stores through its `count` pointer and any other entry through `area`; the
    // check therefore also decides which of the two pointers has to be set in kAreaKeys.
    if (k.check == Check::Count) {
      // An I5 field: at most 99999.
      if (auto v = integer(t, a.line, prefix, k.key, 1, 99999, true)) a.*k.count = *v;
    } else if (auto v = real(t, a.line, prefix, k.key, k.check, true, k.lowest, k.highest,
                             k.unit)) {
      a.*k.area = *v;
    }
  }
  // The area is kept even when some of its keys had problems, so entry n - 1 of s_.areas stays the
  // file's area[n]. The values are fit for use only when no problem was reported.
  s_.areas.push_back(a);
}

void Reader::read_record(const toml::node& n, const std::string& key, RecordSource& r) {
  // The short form, `record = "file"`, sets the file alone; format, index and the rest keep the
  // defaults of RecordSource.
  if (const auto* str = n.as_string()) {
    r.file = file_name(*str, key);
    return;
  }
  const toml::table* t = table_of(n, key, "a file name or a table");
  if (!t) return;
  const std::string prefix = key + ".";
  unknown_keys(*t, prefix,
               {"file", "format", "units", "channel", "dt", "start", "inventory", "index", "title",
                "ihd2", "ihd4"});
  const int line = line_of(*t);
  if (auto f = string(*t, line, prefix, "file", true)) r.file = path_of(*f);
  if (auto f = string(*t, line, prefix, "format", false)) {
    // The outcome of known_value is not tested, so an unknown format is stored too, after its
    // problem is reported; the `legacy` decision further down then works on what the user wrote.
    known_value(line_of(*t->get("format")), prefix + "format", "format", *f, kRecordFormats);
    r.format = *f;
  }
  if (auto u = string(*t, line, prefix, "units", false)) {
    known_value(line_of(*t->get("units")), prefix + "units", "units", *u, kRecordUnits);
    r.units = *u;
  }
  read_record_channel(*t, prefix, r);
  if (auto v = string(*t, line, prefix, "title", false)) {
    if (const std::string why = record_title_problem(*v); !why.empty())
      problem(line_of(*t->get("title")), prefix + "title", why);
    r.title = *v;
  }
  // The cast to 32 bits depends on both limits fitting in an int32_t; widening them would let a
  // value change silently.
  if (auto v = integer(*t, line, prefix, "ihd2", kI8Lowest, kI8Highest, false))
    r.ihd2 = static_cast<std::int32_t>(*v);
  if (auto v = integer(*t, line, prefix, "ihd4", kI8Lowest, kI8Highest, false))
    r.ihd4 = static_cast<std::int32_t>(*v);
  if (auto i = string(*t, line, prefix, "inventory", false)) r.inventory = path_of(*i);
  if (auto v = real(*t, line, prefix, "start", Check::NonNegative, false)) r.start = *v;
  if (auto v = real(*t, line, prefix, "dt", Check::Positive, false)) r.dt = *v;
  if (auto i = integer(*t, line, prefix, "index", 1, INT32_MAX, false))
    r.index = static_cast<int>(*i);
  // A record of a waveform-record file (a fort.2) is used as its lines stand.
  r.legacy = r.format == "velmo" || (r.format.empty() && t->get("index"));
  // An `index` by itself is enough to make the record legacy: { file, index = 1 } is legacy
  // although 1 is also the default, since presence is what counts. With another format named,
  // `index` does not make it so.
  if (r.legacy) {
    for (const char* k :
         {"units", "channel", "dt", "inventory", "start", "title", "ihd2", "ihd4"}) {
      if (t->get(k)) {
        problem(line_of(*t->get(k)), prefix + k,
                "not used with a record of a waveform-record file (format \"velmo\")");
      }
    }
  }
}

// A record's channel: its code (a string), or its number in the file's order (an integer
// from 1, as a string is "1").
void Reader::read_record_channel(const toml::table& t, const std::string& prefix, RecordSource& r) {
  // Read by hand because two types are accepted here. Both end up as text in r.channel, so a later
  // reader has one form to deal with.
  const toml::node* n = t.get("channel");
  if (!n) return;
  if (const auto* i = n->as_integer()) {
    if (i->get() < 1) {
      problem(line_of(*n), prefix + "channel",
              "expected a channel code or its number from 1, got " + std::to_string(i->get()));
    } else {
      r.channel = std::to_string(i->get());
    }
  } else if (const auto* str = n->as_string()) {
    r.channel = str->get();
  } else {
    problem(line_of(*n), prefix + "channel",
            "expected a channel code (a string) or its number (an integer), got " + type_name(*n));
  }
}

void Reader::read_amplification(const toml::node& n, const std::string& key,
                                AmplificationSource& a) {
  // The type of the value picks the kind: a number is Constant, a string is Table, and a table is
  // either Legacy or one of the profile forms. Each branch returns, so exactly one applies.
  if (n.is_number()) {
    a.kind = AmplificationSource::Constant;
    a.constant =
        n.is_integer() ? static_cast<double>(n.as_integer()->get()) : n.as_floating_point()->get();
    // Zero is allowed. The column test comes after the range test in an else, so a number out of
    // range gets one message, not two.
    if (std::string r =
            range_problem(a.constant, Check::NonNegative, 0.0, kLargestAmplification);
        !r.empty()) {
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
  // This has to come before unknown_keys below, which knows only `file` and `index` and would
  // report `profile` and `vs30` as unknown.
  if (t->get("profile") || t->get("vs30")) return read_profile_amplification(*t, key, a);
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
  // Presence alone is looked at first, because record, records and phase_from exclude one another.
  // Either conflict returns at once, leaving site.components empty and the amplification unread,
  // so code that takes a site's first component must run only on a scenario without problems.
  const toml::node* one = t.get("record");
  const toml::node* two = t.get("records");
  const toml::node* phase = t.get("phase_from");
  if (one && two) {
    problem(line_of(*two), prefix + "records", "give either record or records, not both");
    return;
  }
  if (phase && (one || two)) {
    problem(line_of(*phase), prefix + "phase_from",
            std::string("give either phase_from or ") + (one ? "record" : "records") +
                ", not both");
    return;
  }
  if (phase) {
    read_phase_from(*phase, prefix + "phase_from", site);
  } else if (!one && !two) {
    // No return here: the amplification is still checked below, so the user sees both problems in
    // one run.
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
    // Both components are pushed, in this order, even when one is missing. The azimuths below are
    // stored by position and count on h1 being at 0 and h2 at 1.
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
        // Anything that is not a number becomes NaN, for which each comparison is false, so the
        // one negated test below refuses wrong types and wrong values alike. 0 is accepted and 360
        // refused, which leaves a single way to write north.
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
  // Ensures that front() below has an element to refer to, for instance after a missing record or
  // a `records` that is not a table. The blank component also lets the amplification be checked.
  if (site.components.empty()) site.components.resize(1);

  const toml::node* a = given(t, line, prefix, "amplification", true);
  if (!a) return;
  const toml::table* at = a->as_table();
  // One of the two keys is enough to take this as the form per component, so that { h1 = ... }
  // alone is reported as lacking h2 and not as a table of the wrong shape.
  if (at && (at->get("h1") || at->get("h2"))) {
    if (site.components.size() != 2) {
      problem(line_of(*a), prefix + "amplification",
              "one amplification per component (h1, h2) needs records = { h1, h2 }");
      return;
    }
    unknown_keys(*at, prefix + "amplification.", {"h1", "h2"});
    for (ComponentValues& c : site.components) {
      // Set before the lookup because the "missing" message uses it too, giving for example
      // "site[3].amplification.h2".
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
  // Parsed once into the first component and then copied, so a mistake in a shared amplification
  // is reported once and not per component.
  read_amplification(*a, prefix + "amplification", site.components.front().amplification);
  for (ComponentValues& c : site.components) {
    c.amplification_line = line_of(*a);
    // Compares addresses, not values: false for the first component and true for the second. The
    // loop must go by reference, as a copy would never have the address of front().
    c.amplification_of_h1 = &c != &site.components.front();
    c.amplification = site.components.front().amplification;
  }
}

void Reader::read_site(const toml::table& t, int n) {
  const std::string prefix = "site[" + std::to_string(n) + "].";
  unknown_keys(t, prefix,
               {"name", "longitude", "latitude", "level_factor", "nonlinear", "record", "records",
                 "amplification", "vs30", "station", "channel", "phase_from"});
  SiteValues site;
  const int line = line_of(t);
  // check_sites takes this text apart again at its last colon, so it must end in a colon and a
  // plain line number.
  site.origin = file_ + ":" + std::to_string(line);
  site.key = "site[" + std::to_string(n) + "]";
  if (auto v = string(t, line, prefix, "name", true)) site.name = *v;
  if (auto v = string(t, line, prefix, "station", false)) site.station = *v;
  if (auto v = string(t, line, prefix, "channel", false)) site.channel = *v;
  if (auto v = real(t, line, prefix, "longitude", Check::Finite, true, -kLargestLongitude,
                    kLargestLongitude, "deg"))
    site.longitude = *v;
  if (auto v = real(t, line, prefix, "latitude", Check::Finite, true, -kLargestLatitude,
                    kLargestLatitude, "deg"))
    site.latitude = *v;
  if (auto v = real(t, line, prefix, "level_factor", Check::Finite, false, -kLargestLevelFactor,
                    kLargestLevelFactor))
    site.level_factor = *v;
  site.vs30 = checked_real(t, line, prefix, "vs30", vs30_problem);
  if (const toml::node* nl = t.get("nonlinear")) {
    if (const toml::table* nt = table_of(*nl, prefix + "nonlinear")) {
      const std::string p = prefix + "nonlinear.";
      unknown_keys(*nt, p, {"onset", "time_scale", "damping"});
      // Turned on by the table being there, whether or not its three numbers can be read; each of
      // them is required once the table is given.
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
  // Has to precede the push_back, which copies the site: components added to `site` afterwards
  // would not reach s_.
  read_components(t, prefix, line, site);
  s_.sites.push_back(site);
}

void Reader::read_output(const toml::table& root) {
  // The default directory is named after the scenario: with base_ at "runs", big.toml gives
  // "runs/big". A file without an extension has a stem equal to its own name, so ".out" is added;
  // otherwise "runs/big" would be both the scenario file and the directory.
  fs::path scenario(file_);
  std::string stem = scenario.stem().string();
  if (stem == scenario.filename().string()) stem += ".out";
  s_.output.directory = (base_ / stem).string();
  if (s_.output.directory.empty()) s_.output.directory = stem;
  const toml::node* n = root.get("output");
  // The default directory is already in place at this point, so a scenario without an [output]
  // table still has one.
  if (!n) return;
  const toml::table* t = table_of(*n, "output");
  if (!t) return;
  unknown_keys(*t, "output.", {"directory", "formats", "report", "gmpe", "keep", "arithmetic"});
  read_output_gmpe(*t);
  // Unlike a record's format, a mode is stored only when it is known; after a bad value the
  // default stays. The same holds for `arithmetic`.
  if (auto k = string(*t, line_of(*t), "output.", "keep", false)) {
    if (known_value(line_of(*t->get("keep")), "output.keep", "keep", *k, kKeepModes))
      s_.output.keep = *k;
  }
  if (auto a = string(*t, line_of(*t), "output.", "arithmetic", false)) {
    if (known_value(line_of(*t->get("arithmetic")), "output.arithmetic", "arithmetic", *a,
                    kArithmeticModes))
      s_.output.arithmetic = *a;
  }
  if (auto d = string(*t, line_of(*t), "output.", "directory", false)) {
    // An empty name leaves both the default directory and directory_line = 0 as they were.
    if (d->empty()) {
      problem(line_of(*t->get("directory")), "output.directory", "empty directory name");
    } else {
      s_.output.directory = path_of(*d);
      s_.output.directory_line = line_of(*t->get("directory"));
    }
  }
  if (const toml::node* f = t->get("formats")) {
    const toml::array* a = f->as_array();
    if (!a) {
      problem(line_of(*f), "output.formats", "expected an array of strings, got " + type_name(*f));
    } else {
      // A bad entry is reported and passed over so that the later ones are still checked. Accepted
      // names keep the order in which the file gives them.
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
  std::set<std::string> seen;
  for (const SiteValues& site : s_.sites) {
    const auto colon = site.origin.rfind(':');
    const std::string file = site.origin.substr(0, colon);
    // std::stoi throws when no digits follow the colon, so whatever fills `origin` must keep to
    // that form.
    const int line = std::stoi(site.origin.substr(colon + 1));
    // Without this skip, two nameless sites would also be reported as sharing a name.
    if (site.name.empty()) continue;  // reported as missing
    // insert() refuses a name already in the set, so the problem falls on the later site; a name
    // used three times gives two problems.
    if (!seen.insert(site.name).second) {
      problem(file, line, site.key.empty() ? "name" : site.key + ".name",
              quoted_value(site.name) + " names another site too");
    }
  }
}

namespace {

// The TOML parser nests a table per part of a dotted key or table name, and one
// of tens of thousands of parts exhausts its stack: such a key is refused first.
constexpr int kMostKeyParts = 256;

// The line of the first key (or [table] name) of more than kMostKeyParts dotted
// parts in `text`, or 0. Dots inside strings and comments are not counted; a
// number such as 1.5 counts as two parts.
int line_of_too_deep_key(const std::string& text) {
  // `parts` starts at 1 because a key has one part more than it has dots: a.b has one dot and two
  // parts.
  int line = 1, parts = 1;
  bool after_part = false;  // the last thing seen is a bare part or a quoted one
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      // Three quotes in a row open a multi-line string, which only three of the same quote close;
      // a lone quote inside it must not end the skipping. Near the end of the text, compare()
      // takes the characters that are left and does not throw.
      const bool triple = text.compare(i, 3, std::string(3, c)) == 0;
      const std::string close = triple ? std::string(3, c) : std::string(1, c);
      std::size_t j = i + close.size();
      while (j < text.size() && text.compare(j, close.size(), close) != 0) {
        if (text[j] == '\n') ++line;
        // In a double-quoted string a backslash takes the next character with it, so \" does not
        // close the string. Single-quoted strings have no escapes in TOML, and a backslash there
        // is an ordinary character.
        j += c == '"' && text[j] == '\\' ? 2 : 1;
      }
      // Leaves i on the last character of the string for the loop's ++i to step past. For a string
      // never closed, j can end at or beyond the end of the text; std::min keeps i inside it, and
      // the parser is left to report the error.
      i = std::min(j + close.size(), text.size()) - 1;
      after_part = true;
    } else if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
    } else if (c == '.') {
      // Only a dot that follows a part counts. A key of 256 parts has 255 dots and passes; the
      // 256th dot brings the count to 257 and returns the line.
      if (after_part && ++parts > kMostKeyParts) return line;
      after_part = false;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') {
      after_part = true;
    } else if (c != ' ' && c != '\t') {
      // Any other character, such as = [ , or a line break, starts a new count. Spaces and tabs do
      // not reach this branch, since TOML allows them around the dots of a key: `a . b` is still
      // one key of two parts.
      if (c == '\n') ++line;
      parts = 1;
      after_part = false;
    }
  }
  return 0;
}

}  // namespace

// Fills s_ in place and returns a copy. A file that cannot be read, a key that is too deep or a
// syntax error ends the reading with one problem and little more than the file name set. Past the
// parse, problems add up instead, so the user gets them all from one run. As areas and sites are
// appended, a Reader is good for one call.
Scenario Reader::read() {
  s_.file = file_;
  std::error_code ec;  // a directory opens, but reading it throws
  if (fs::is_directory(file_, ec)) {
    problem(1, "", "is a directory, not a scenario file (give the scenario's .toml file)");
    return s_;
  }
  std::string text;
  try {
    text = read_input_file(file_, kLargestTextInput, "a scenario file");
  } catch (const InputFileError& e) {
    problem(1, "", "cannot read the scenario file (" + e.reason() + ")");
    return s_;
  }
  if (const int line = line_of_too_deep_key(text); line > 0) {
    problem(line, "", "a key of more than " + std::to_string(kMostKeyParts) + " dotted parts");
    return s_;
  }
  // Declared outside the try because the node pointers taken below point into it; it must outlive
  // all the reading, while s_ keeps its own copies.
  toml::table root;
  try {
    root = toml::parse(text, file_);
  } catch (const toml::parse_error& e) {
    // The parser's words may quote what it saw, a line break included: one line.
    std::string what;
    for (const char c : e.description())
      what += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    problem(static_cast<int>(e.source().begin.line), "", what);
    return s_;
  }
  // [source_model]: the inputs velmo source-model wrote the areas from; not read here.
  unknown_keys(root, "", {"title", "medium", "area", "sites", "site", "output", "source_model",
                          "rake", "origin_time"});
  if (auto t = string(root, 1, "", "title", false)) s_.title = *t;
  s_.rake = checked_real(root, 1, "", "rake", rake_problem);
  read_origin_time(root);
  read_medium(root);

  if (const toml::node* n = root.get("area")) {
    read_tables(*n, "area", &Reader::read_area);
  } else {
    problem(1, "area", "missing: at least one [[area]] table");
  }

  const toml::node* sites = root.get("sites");
  const toml::node* inline_sites = root.get("site");
  // With both forms given, neither is read, as there is no telling which was meant.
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
  // The test on sites_file limits this message to a station table that was actually taken up; when
  // both forms are given it stays empty, and the conflict is not followed by a misleading "lists
  // no site".
  if (sites && sites->is_string() && s_.sites.empty() && !s_.sites_file.empty()) {
    problem(line_of(*sites), "sites", "the station table \"" + s_.sites_file + "\" lists no site");
  }
  // Run once all sites are in, so that duplicate names are found the same way for a station table
  // and for [[site]] tables.
  check_sites();
  read_output(root);
  // Comes last, when both the sites and the output settings are in s_.
  check_export_names();
  return s_;
}

}  // namespace scenario_detail

Scenario read_scenario(const std::string& file, std::vector<ScenarioProblem>& problems,
                       const std::string& base) {
  scenario_detail::Reader reader(file, problems, base);
  return reader.read();
}

}  // namespace velmo
