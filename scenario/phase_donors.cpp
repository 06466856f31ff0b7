/*
 * Gives each site with a phase_from the records of another site. Resolver finds the donor by name
 * or by distance, notes its name and distance in phase_from, and rebuilds the site's components
 * from the donor's, keeping the site's own amplification. A request that cannot be met adds a
 * problem and leaves the site's components as they were, so one pass can collect the problems of
 * several sites.
 */
#include "scenario/phase_donors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "scenario/scenario_keys.h"
#include "tool/place_distance.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

// Rounds to two decimals for messages only: 12.3456 becomes 12.35.
std::string km_text(double km) { return scenario_detail::number_text(std::round(km * 100.0) / 100.0); }

class Resolver {
 public:
  Resolver(Scenario& s, std::vector<ScenarioProblem>& problems) : s_(s), problems_(problems) {
    // emplace keeps the first site of a repeated name. The map holds positions in s.sites, so that
    // vector must not change its order or size while the resolver is in use.
    for (std::size_t i = 0; i < s.sites.size(); ++i) by_name_.emplace(s.sites[i].name, i);
  }

  void resolve(SiteValues& site) {
    PhaseFrom& p = *site.phase_from;
    // Without coordinates there is no distance to compute, and even a named donor has its distance
    // recorded.
    if (site.place_from_record) {
      problem(site, "longitude", "empty: a site that takes its phase from another needs its place");
      return;
    }
    const std::optional<std::size_t> donor = p.nearest ? nearest(site, p) : named(site, p);
    if (!donor) return;
    const SiteValues& d = s_.sites[*donor];
    p.donor = d.name;
    p.distance_km = surface_km_apart(site.longitude, site.latitude, d.longitude, d.latitude);
    // Copied out before the clear below destroys them. front() needs the site to have at least one
    // component here.
    const AmplificationSource amplification = site.components.front().amplification;
    const int amplification_line = site.components.front().amplification_line;
    site.components.clear();
    for (const ComponentValues& from : d.components) {
      ComponentValues c;
      c.label = from.label;
      c.azimuth = from.azimuth;
      c.record = from.record;
      // The record is traced to the line and key of phase_from, where the site asked for it, not
      // to the donor's own entry.
      c.record_line = p.line;
      // Cuts the site's key and the dot after it: with site.key "site[2]", seven characters,
      // "site[2].phase_from" is cut at 8 and leaves "phase_from".
      c.record_key = site.key.empty() ? p.key : p.key.substr(site.key.size() + 1);
      c.amplification = amplification;
      c.amplification_line = amplification_line;
      // Read before the push, so it is false for the first component and true for those after it.
      c.amplification_of_h1 = !site.components.empty();
      site.components.push_back(c);
    }
  }

 private:
  Scenario& s_;
  std::vector<ScenarioProblem>& problems_;
  std::map<std::string, std::size_t> by_name_;

  void problem(const SiteValues& site, const std::string& key, const std::string& what) {
    // The last colon parts file from line, so a colon in the path does no harm: "C:/a.toml:12"
    // gives "C:/a.toml" and 12.
    const auto colon = site.origin.rfind(':');
    const std::string file = site.origin.substr(0, colon);
    const int line = site.phase_from && key == site.phase_from->key ? site.phase_from->line
                                                                     : std::stoi(site.origin.substr(colon + 1));
    problems_.push_back({file, std::max(line, 1), key, what});
  }

  // resolve() leaves phase_from set, so a site that has already received records still does not
  // count as a donor. The result therefore does not depend on the order of the sites.
  static bool has_records(const SiteValues& site) { return !site.phase_from; }

  std::optional<std::size_t> named(const SiteValues& site, const PhaseFrom& p) {
    const auto it = by_name_.find(p.site);
    if (it == by_name_.end()) {
      std::vector<std::string> names;
      for (const SiteValues& other : s_.sites)
        if (has_records(other)) names.push_back(other.name);
      problem(site, p.key,
              "no site " + quoted_value(p.site) +
                  (names.empty() ? "" : "; did you mean " + quoted_value(nearest_key(p.site, names)) + "?"));
      return std::nullopt;
    }
    const SiteValues& d = s_.sites[it->second];
    // Compares addresses, so site must be the element of s_.sites itself, not a copy. This comes
    // before the has_records() test, which would also reject the site but with the message about
    // chains.
    if (&d == &site) {
      problem(site, p.key, "a site cannot take its phase from itself");
      return std::nullopt;
    }
    if (!has_records(d)) {
      problem(site, p.key,
              "site " + quoted_value(d.name) + " has no record of its own (it takes its phase from " +
                  (d.phase_from->nearest ? std::string("the nearest site")
                                         : quoted_value(d.phase_from->site)) +
                  "): name a site with a record, chains are not followed");
      return std::nullopt;
    }
    return it->second;
  }

  std::optional<std::size_t> nearest(const SiteValues& site, const PhaseFrom& p) {
    // Checks the whole among list before searching, so that a misspelt name is reported even when
    // another name in the list would give a donor.
    for (const std::string& name : p.among) {
      const auto it = by_name_.find(name);
      if (it == by_name_.end()) {
        problem(site, p.key + ".among", "no site " + quoted_value(name));
        return std::nullopt;
      }
      if (!has_records(s_.sites[it->second])) {
        problem(site, p.key + ".among", "site " + quoted_value(name) + " has no record of its own");
        return std::nullopt;
      }
    }
    std::optional<std::size_t> best;
    double best_km = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < s_.sites.size(); ++i) {
      const SiteValues& d = s_.sites[i];
      if (!has_records(d)) continue;
      if (!p.among.empty() && std::find(p.among.begin(), p.among.end(), d.name) == p.among.end())
        continue;
      const double km = surface_km_apart(site.longitude, site.latitude, d.longitude, d.latitude);
      // The strict comparison gives a tie to the site listed first. The asking site cannot pick
      // itself, as has_records() is false for it.
      if (km < best_km) best_km = km, best = i;
    }
    if (!best) {
      problem(site, p.key, "no site with a record of its own to take the phase from");
      return std::nullopt;
    }
    // The limit is inclusive and is compared with the unrounded distance.
    if (p.max_km && best_km > *p.max_km) {
      problem(site, p.key,
              "the nearest site with a record, " + quoted_value(s_.sites[*best].name) + ", is " +
                  km_text(best_km) + " km away, beyond max_km = " +
                  scenario_detail::number_text(*p.max_km));
      return std::nullopt;
    }
    return best;
  }
};

}  // namespace

void resolve_phase_donors(Scenario& s, std::vector<ScenarioProblem>& problems) {
  Resolver r(s, problems);
  for (SiteValues& site : s.sites)
    if (site.phase_from) r.resolve(site);
}

}  // namespace velmo
