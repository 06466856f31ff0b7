/*
 * Checks SEED codes against a small table of lengths and derives channel codes from component
 * azimuths. A broken rule is returned as text by the single-code check, which the identifier check
 * turns into a FormatError. Azimuths are folded into a fixed range before they are compared, and
 * duplicates are looked for across complete identifiers.
 */
#include "formats/seed_codes.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "formats/import_record.h"
#include "tool/utf8_text.h"

namespace velmo {

namespace {

// Lengths count characters, both ends included; a shortest of 0 lets the code be empty.
struct CodeRule {
  std::string_view what;
  std::size_t shortest, longest;
};

constexpr CodeRule kRules[] = {
    {"network", 1, 2}, {"station", 1, 5}, {"location", 0, 2}, {"channel", 3, 3}};

// An unknown kind is a caller's mistake, hence invalid_argument and not the FormatError used for
// bad codes. The reference stays valid because the table is static.
const CodeRule& rule_of(std::string_view what) {
  for (const CodeRule& r : kRules)
    if (r.what == what) return r;
  throw std::invalid_argument("seed_code_problem: no code named \"" + std::string(what) + "\"");
}

// Spelled out as ASCII ranges so that the locale has no say; bytes of a multi-byte character fail.
bool letter_or_digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The code as a message shows it: control bytes, quotes and backslashes as \xNN, as is
// every byte above ASCII unless the code is valid UTF-8 (its characters shown whole).
std::string shown(std::string_view code) {
  // Judged for the code as a whole: one malformed sequence makes all its bytes above ASCII appear
  // escaped.
  const bool utf8 = utf8_problem(std::string(code)).empty();
  std::string out;
  for (const char c : code) {
    // Where char is signed, byte 0xE9 would be negative, miss these comparisons and print as
    // FFFFFFE9.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || (u > 0x7f && !utf8) || c == '"' || c == '\\') {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", u);
      out += b;
    } else {
      out += c;
    }
  }
  return out;
}

std::string length_rule(const CodeRule& r) {
  if (r.shortest == r.longest) return std::to_string(r.longest);
  return std::to_string(r.shortest) + " to " + std::to_string(r.longest);
}

// Degrees from the north–south axis, 0 to 90.
double from_north_south(double azimuth) {
  // fmod keeps the sign, so 180 is added and the remainder taken again: -30 becomes 150, which is
  // 30 degrees from the axis. Opposite directions give the same result.
  const double a = std::fmod(std::fmod(azimuth, 180.0) + 180.0, 180.0);
  return std::min(a, 180.0 - a);
}

double normalised(double azimuth) {
  return std::fmod(std::fmod(azimuth, 360.0) + 360.0, 360.0);
}

}  // namespace

std::string SeedId::text() const {
  return network + "." + station + "." + location + "." + channel;
}

std::string seed_code_problem(std::string_view what, std::string_view code) {
  const CodeRule& r = rule_of(what);
  const std::string head = std::string(what) + " code \"" + shown(code) + "\": expected " +
                           length_rule(r) + " letters or digits, found ";
  // Characters, not bytes: a code of two CJK characters is two characters long.
  const std::size_t characters = utf8_characters(code);
  // Length is judged before content, so a code that breaks both rules is reported for its length.
  // Station "A_01" passes here and is refused below for "_".
  if (characters < r.shortest || characters > r.longest)
    return head + std::to_string(characters) + " character" + (characters == 1 ? "" : "s");
  // The bytes before the first failing one are ASCII, so i is at the start of a character and the
  // message can show it whole.
  for (std::size_t i = 0; i < code.size(); ++i)
    if (!letter_or_digit(code[i]))
      return head + "\"" + shown(utf8_character_at(code, i)) + "\"";
  return {};
}

void check_seed_id(const SeedId& id) {
  const std::pair<std::string_view, const std::string*> codes[] = {{"network", &id.network},
                                                                   {"station", &id.station},
                                                                   {"location", &id.location},
                                                                   {"channel", &id.channel}};
  for (const auto& [what, code] : codes) {
    const std::string problem = seed_code_problem(what, *code);
    // The identifier is escaped as well, since the code at fault may hold control bytes.
    if (!problem.empty()) throw FormatError(shown(id.text()) + ": " + problem);
  }
}

// N and E need exact azimuths after folding: 360 gives N, but 0.5 and 180 give 1, and 270 gives 2.
// A tie at 45 degrees goes to 1.
char orientation_code(const ComponentOrientation& c) {
  if (c.vertical) return 'Z';
  const double a = normalised(c.azimuth);
  if (a == 0.0) return 'N';
  if (a == 90.0) return 'E';
  return from_north_south(a) <= 45.0 ? '1' : '2';
}

// The letters 1 and 2 yield nothing because they tell only the nearer axis, not an azimuth.
std::optional<ComponentOrientation> orientation_of_code(std::string_view channel) {
  if (channel.size() != 3) return std::nullopt;
  switch (channel[2]) {
    case 'Z':
      return ComponentOrientation{true, 0.0};
    case 'N':
      return ComponentOrientation{false, 0.0};
    case 'E':
      return ComponentOrientation{false, 90.0};
    default:
      return std::nullopt;
  }
}

std::string channel_code(const ComponentOrientation& c) {
  return std::string("HN") + orientation_code(c);
}

std::vector<std::string> site_channel_codes(std::span<const ComponentOrientation> components) {
  std::vector<std::string> out;
  for (const ComponentOrientation& c : components) out.push_back(channel_code(c));
  // Azimuths 50 and 80 both start as HN2 and end as HN1 and HN2. Equal N, E or Z codes are left
  // alone, as are sites with other than two components; check_distinct_ids() can catch those.
  if (components.size() == 2 && out[0] == out[1] && (out[0] == "HN1" || out[0] == "HN2")) {
    const bool first_nearer =
        from_north_south(components[0].azimuth) <= from_north_south(components[1].azimuth);
    out[0] = first_nearer ? "HN1" : "HN2";
    out[1] = first_nearer ? "HN2" : "HN1";
  }
  return out;
}

void check_distinct_ids(std::span<const std::string> ids, std::span<const std::string> names) {
  const auto name = [&](std::size_t i) {
    return i < names.size() ? names[i] : "record " + std::to_string(i + 1);
  };
  // The keys are views into ids, so no text is copied; the map does not outlive the call.
  std::map<std::string_view, std::size_t> first;  // identifier → its first record
  for (std::size_t j = 0; j < ids.size(); ++j) {
    // emplace keeps the existing entry on a repeat, so at->second is the earlier record. If the
    // first and third match and no names are given, the message says record 1 and record 3.
    const auto [at, added] = first.emplace(ids[j], j);
    if (!added)
      throw FormatError(name(at->second) + " and " + name(j) + " would both be " + shown(ids[j]) +
                        "; give them distinct station, location or channel codes");
  }
}

}  // namespace velmo
