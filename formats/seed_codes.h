// Station and channel codes as the field's tools read them (the SEED rules).
//
// A record's identifier is NET.STA.LOC.CHA: network 1–2 characters, station 1–5,
// location 0–2, channel exactly 3; every character an ASCII letter or digit. A code that
// breaks a rule is refused, never cut to fit.
//
// Channel codes of the exported records: band `H` (100 samples/s), instrument `N`
// (accelerometer), then the orientation: `Z` for a vertical component, `N` for a
// horizontal at azimuth 0°, `E` at 90°, `1` for another horizontal azimuth nearer north–
// south and `2` for one nearer east–west. Azimuths in degrees clockwise from north, any
// value taken modulo 360.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct SeedId {
  std::string network, station, location, channel;
  std::string text() const;  // "NET.STA.LOC.CHA"
};

// The rule CODE breaks as the code of WHAT ("network", "station", "location", "channel"),
// e.g. `station code "AOM001_h": expected 1 to 5 letters or digits, found 8 characters`;
// empty when it keeps them.
std::string seed_code_problem(std::string_view what, std::string_view code);

// Throws FormatError with the first rule a code of ID breaks, naming the identifier.
void check_seed_id(const SeedId& id);

// One component of a site: vertical, or horizontal at an azimuth.
struct ComponentOrientation {
  bool vertical = false;
  double azimuth = 0.0;  // degrees clockwise from north (horizontals)
};

// The orientation letter of a component: Z, N, E, 1 or 2 (rules at the top).
char orientation_code(const ComponentOrientation& c);

// The orientation a channel code's last letter says: Z vertical, N azimuth 0°, E 90°;
// none for any other letter (1, 2, X, ...).
std::optional<ComponentOrientation> orientation_of_code(std::string_view channel);

// The channel code of an exported component: "HN" and its orientation letter.
std::string channel_code(const ComponentOrientation& c);

// The channel codes of the components of one site, in order. As channel_code(), except
// that of two horizontals that would share the letter 1 or 2, the one nearer north–south
// gets 1 and the other 2 (the first gets 1 when both are as near).
std::vector<std::string> site_channel_codes(std::span<const ComponentOrientation> components);

// Refuses two equal identifiers (FormatError naming both records): NAMES[i] names
// record i (e.g. "record 3 (site S001, component 2)"); where NAMES is shorter,
// "record N" (N from 1).
void check_distinct_ids(std::span<const std::string> ids, std::span<const std::string> names = {});

}  // namespace velmo
