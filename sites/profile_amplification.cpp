/*
 * Joins the profile sources to the two amplification methods and renders the result as a title or
 * a CSV table. Factors and table rows both take their frequencies from grid_frequencies, which
 * keeps value k and row k together.
 */
#include "sites/profile_amplification.h"

#include <filesystem>

#include "sites/generic_profile.h"
#include "sites/quarter_wavelength.h"
#include "sites/sh_transfer.h"
#include "tool/number_text.h"

namespace velmo {

SiteProfile profile_of(const ProfileAmplification& a) {
  // A Vs30 takes precedence: when it is set, the profile file is not read.
  return a.vs30 ? generic_profile(*a.vs30) : read_site_profile(a.profile);
}

std::vector<double> profile_amplification(const SiteProfile& p, const std::string& method) {
  const std::vector<double> f = grid_frequencies();
  // A method name other than quarter-wavelength gets the SH transfer function, with no error.
  return method == "quarter-wavelength" ? quarter_wavelength_amplification(p, f)
                                        : sh_amplification(p, f);
}

std::vector<double> profile_amplification(const ProfileAmplification& a) {
  return profile_amplification(profile_of(a), a.method);
}

std::string profile_amplification_title(const ProfileAmplification& a) {
  std::string t = a.vs30 ? "VS30 " + shortest_text(*a.vs30) + " M/S GENERIC PROFILE"
                         : "PROFILE " + std::filesystem::path(a.profile).filename().string();
  if (a.method == "quarter-wavelength") t = "QWL " + t;
  // The cut comes after the QWL prefix is added, so a long file name loses its end and not the
  // method.
  if (t.size() > 80) t.resize(80);
  return t;
}

std::string amplification_table_text(const std::vector<double>& factors) {
  std::string out = "frequency_hz,amplification\n";
  const std::vector<double> f = grid_frequencies();
  for (std::size_t k = 0; k < factors.size() && k < f.size(); ++k)
    out += shortest_text(f[k]) + "," + shortest_text(factors[k]) + "\n";
  return out;
}

}  // namespace velmo
