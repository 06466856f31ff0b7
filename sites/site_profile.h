// A site's soil profile: horizontal layers over a half-space, read from a CSV file.
//
// Units: thickness m, shear-wave velocity m/s, density g/cm³, damping ratio (a
// fraction of critical, 0.02 for 2 %). The file: one row a layer from the surface
// down, `thickness_m,vs_m_s,density_g_cm3,damping`, an optional header row naming
// those columns, '#' comments; the last row is the half-space, its thickness left
// empty (or "-"). Each value is checked: thickness above 0, Vs above 0, density
// above 0, damping from 0 to below 1; a bad row is refused with FormatError
// "FILE:LINE: what was expected".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct SoilLayer {
  double thickness_m = 0.0;  // 0 for the half-space
  double vs_m_s = 0.0;
  double density_g_cm3 = 0.0;
  double damping = 0.0;
};

struct SiteProfile {
  std::vector<SoilLayer> layers;  // from the surface down
  SoilLayer half_space;
};

SiteProfile read_site_profile(const std::string& file);
SiteProfile site_profile_from_text(const std::string& file, std::string_view text);

// The profile's CSV text, as read_site_profile reads it (shortest round-trip numbers).
std::string site_profile_text(const SiteProfile& profile);

// The time-averaged shear-wave velocity of the top `depth_m` (30 for Vs30), m/s; the
// half-space continues below the last layer.
double average_velocity(const SiteProfile& profile, double depth_m);

}  // namespace velmo
