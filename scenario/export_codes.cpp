// The scenario's keys of its exports: the sites' station and channel codes (the SEED
// rules, formats/seed_codes.h), checked with the scenario so that a run refuses them
// before anything is computed, and the origin time.
#include <toml++/toml.h>

#include <algorithm>
#include <map>
#include <vector>

#include "formats/seed_codes.h"
#include "formats/utc_time.h"
#include "scenario/scenario_reader.h"
#include "tool/tool_error.h"

namespace velmo::scenario_detail {

namespace {

// The channel codes a site's exports will have where the scenario tells them: from the
// azimuths of two components, or a one-component site's `channel`; none for a single
// component that takes its orientation from its record (the export refuses a clash there).
std::vector<std::string> known_channels(const SiteValues& site) {
  if (site.components.size() < 2)
    return site.channel.empty() ? std::vector<std::string>{}
                                : std::vector<std::string>{site.channel};
  std::vector<ComponentOrientation> c;
  for (const ComponentValues& v : site.components) c.push_back({false, v.azimuth.value_or(0.0)});
  return site_channel_codes(c);
}

// Whether two sites of one station code would export records of one identifier.
bool shares_identifiers(const SiteValues& a, const SiteValues& b) {
  const std::vector<std::string> ca = known_channels(a), cb = known_channels(b);
  return std::any_of(ca.begin(), ca.end(), [&](const std::string& c) {
    return std::find(cb.begin(), cb.end(), c) != cb.end();
  });
}

}  // namespace

// A site's station code is its `station`, else its name; with exports, it must keep the
// SEED rules (never cut), as must a `channel`.
void Reader::check_export_names() {
  const bool exports = std::any_of(s_.output.formats.begin(), s_.output.formats.end(),
                                   [](const std::string& f) { return f != "velmo"; });
  if (!exports) return;
  std::map<std::string, const SiteValues*> by_code;  // the first site of each station code
  for (const SiteValues& site : s_.sites) {
    if (site.name.empty()) continue;
    const auto colon = site.origin.rfind(':');
    const std::string file = site.origin.substr(0, colon);
    const int line = std::stoi(site.origin.substr(colon + 1));
    const std::string prefix = site.key.empty() ? "" : site.key + ".";
    const std::string code = site.station.empty() ? site.name : site.station;
    if (const std::string why = seed_code_problem("station", code); !why.empty())
      problem(file, line, prefix + (site.station.empty() ? "name" : "station"),
              why + (site.station.empty()
                         ? "; the exports need a station code: give the site a `station`"
                         : ""));
    const auto [first, added] = by_code.emplace(code, &site);
    if (!added && shares_identifiers(*first->second, site))
      problem(file, line, prefix + (site.station.empty() ? "name" : "station"),
              "station code " + quoted_value(code) + " is site " + one_line(first->second->name) +
                  "'s too, with the same channel codes; give the site its own `station`");
    if (site.channel.empty()) continue;
    if (const std::string why = seed_code_problem("channel", site.channel); !why.empty())
      problem(file, line, prefix + "channel", why);
    else if (site.components.size() > 1)
      problem(file, line, prefix + "channel",
              "a site of two components takes its channel codes from records.azimuths");
  }
}

void Reader::read_origin_time(const toml::table& root) {
  const toml::node* n = root.get("origin_time");
  if (!n) return;
  const int line = static_cast<int>(n->source().begin.line);
  std::optional<std::int64_t> t;
  if (const auto* text = n->as_string()) t = parse_iso8601(text->get());
  if (const auto* dt = n->as_date_time(); dt && dt->get().offset) {
    const toml::date_time& v = dt->get();
    t = utc_microseconds({v.date.year, v.date.month, v.date.day, v.time.hour, v.time.minute,
                          v.time.second, static_cast<int>(v.time.nanosecond / 1000)});
    *t -= static_cast<std::int64_t>(v.offset->minutes) * 60'000'000;
  }
  if (!t) {
    problem(line, "origin_time", "expected an ISO 8601 UTC time such as 2027-01-01T00:00:00Z");
    return;
  }
  s_.origin_time = iso8601_us(*t);  // to the microsecond, as given
}

}  // namespace velmo::scenario_detail
