/*
 * Turns the CSV text of a soil profile into layers and a half-space, writes it back, and averages
 * its velocity over a depth. Reading goes line by line: comments and blanks are dropped, the line
 * is split at commas, and each field is parsed and tested through the kColumns table, which pairs
 * a column with its member of SoilLayer. The row without a thickness ends the profile, and a text
 * lacking it is refused. What site_profile_text writes follows the same column order, so the
 * reader takes it back.
 */
#include "sites/site_profile.h"

#include <algorithm>

#include "formats/text_lines.h"
#include "tool/number_text.h"

namespace velmo {

namespace {

// The comma-separated fields of a line, blanks around each dropped; empty ones kept.
std::vector<std::string_view> comma_fields(std::string_view line) {
  // The fields are views into the line and last only as long as its text. A trailing comma yields
  // a final empty field, so "1,2," has three.
  std::vector<std::string_view> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = line.find(',', from);
    out.push_back(trim(line.substr(from, comma == std::string_view::npos ? line.npos : comma - from)));
    if (comma == std::string_view::npos) return out;
    from = comma + 1;
  }
}

struct Column {
  const char* name;
  double SoilLayer::*value;
  const char* expected;  // what a bad value is told
  bool (*passes)(double);
};

// The order is that of the fields in a row, since the reader uses one index for both; thickness
// must stay first because the half-space skips index 0. NaN fails each of these tests.
const Column kColumns[] = {
    {"thickness_m", &SoilLayer::thickness_m, "a thickness above 0 m",
     [](double v) { return v > 0.0; }},
    {"vs_m_s", &SoilLayer::vs_m_s, "a shear-wave velocity above 0 m/s",
     [](double v) { return v > 0.0; }},
    {"density_g_cm3", &SoilLayer::density_g_cm3, "a density above 0 g/cm³",
     [](double v) { return v > 0.0; }},
    {"damping", &SoilLayer::damping, "a damping ratio from 0 to below 1",
     [](double v) { return v >= 0.0 && v < 1.0; }},
};

// An empty or "-" first field marks a half-space, so it is excluded here; otherwise a profile
// starting with its half-space would lose that row.
bool is_header(const std::vector<std::string_view>& f) {
  double v = 0.0;
  return !f.empty() && !f[0].empty() && f[0] != "-" && !parse_double(f[0], v);
}

}  // namespace

SiteProfile read_site_profile(const std::string& file) {
  // The profile holds numbers only, so nothing in it refers to the text once this call ends.
  return site_profile_from_text(file, read_file(file));
}

SiteProfile site_profile_from_text(const std::string& file, std::string_view text) {
  const TextLines t(file, text);
  SiteProfile p;
  bool header_seen = false, half_space_seen = false;
  std::size_t last = 0;
  for (std::size_t n = 1; n <= t.size(); ++n) {
    const std::string_view line = trim(without_comment(t.line(n, "")));
    if (line.empty()) continue;
    const std::vector<std::string_view> f = comma_fields(line);
    // A header is accepted only as the first row with content; a later one is parsed as values and
    // refused.
    if (!header_seen && p.layers.empty() && !half_space_seen && is_header(f)) {
      header_seen = true;
      continue;
    }
    if (half_space_seen)
      t.fail(n, "expected nothing after the half-space (the row whose thickness is empty)");
    if (f.size() != 4)
      t.fail(n, "expected 4 values, thickness_m,vs_m_s,density_g_cm3,damping, found " +
                    std::to_string(f.size()));
    SoilLayer layer;
    const bool half_space = f[0].empty() || f[0] == "-";
    // Starting at 1 leaves the half-space's thickness at its default 0.
    for (std::size_t c = half_space ? 1 : 0; c < 4; ++c) {
      double v = 0.0;
      if (!parse_double(f[c], v) || !kColumns[c].passes(v))
        t.fail(n, std::string(kColumns[c].name) + ": expected " + kColumns[c].expected +
                      ", found \"" + std::string(f[c]) + "\"");
      layer.*kColumns[c].value = v;
    }
    if (half_space) {
      p.half_space = layer;
      half_space_seen = true;
    } else {
      p.layers.push_back(layer);
    }
    // Remembers the last row of values, so that a missing half-space is reported there; a text
    // without such rows is reported at its last line.
    last = n;
  }
  if (!half_space_seen)
    t.fail(last ? last : t.size(),
           "expected a last row for the half-space: an empty thickness, then vs_m_s, "
           "density_g_cm3 and damping");
  return p;
}

std::string site_profile_text(const SiteProfile& profile) {
  std::string out = "thickness_m,vs_m_s,density_g_cm3,damping\n";
  auto row = [&](const std::string& h, const SoilLayer& l) {
    out += h + "," + shortest_text(l.vs_m_s) + "," + shortest_text(l.density_g_cm3) + "," +
           shortest_text(l.damping) + "\n";
  };
  for (const SoilLayer& l : profile.layers) row(shortest_text(l.thickness_m), l);
  // The empty thickness makes the row start with a comma, which is how the reader knows the
  // half-space.
  row("", profile.half_space);
  return out;
}

double average_velocity(const SiteProfile& profile, double depth_m) {
  // Adds up travel times: 10 m at 200 m/s over a half-space at 400 m/s, for 30 m, takes 0.05 +
  // 20/400 = 0.1 s, so the result is 300 m/s. The depth must be above 0, as 0 would divide 0 by 0.
  double left = depth_m, time = 0.0;
  for (const SoilLayer& l : profile.layers) {
    if (left <= 0.0) break;
    // Only the part of the layer above the wanted depth counts.
    const double h = std::min(left, l.thickness_m);
    time += h / l.vs_m_s;
    left -= h;
  }
  if (left > 0.0) time += left / profile.half_space.vs_m_s;
  return depth_m / time;
}

}  // namespace velmo
