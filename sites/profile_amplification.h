// A site's amplification factor from a soil profile or a Vs30, on the synthesis's
// frequency grid (16385 values, value k at k·DF Hz), as the scenario's
// `amplification = { profile = FILE }` or `{ vs30 = V }` and `velmo amplification` make it.
//
// `method`: "sh" (the Thomson–Haskell SH transfer function, sh_transfer.h; the default)
// or "quarter-wavelength" (quarter_wavelength.h). The profile of a Vs30 is the generic
// one (generic_profile.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sites/site_profile.h"

namespace velmo {

inline const std::vector<std::string> kAmplificationMethods = {"sh", "quarter-wavelength"};

struct ProfileAmplification {
  std::string profile;        // a profile file, or "" with vs30
  std::optional<double> vs30;  // m/s: the generic profile
  std::string method = "sh";
};

// The profile it stands for (the file read: FormatError "FILE:LINE: ..." when bad).
SiteProfile profile_of(const ProfileAmplification& a);
// The 16385 factors.
std::vector<double> profile_amplification(const ProfileAmplification& a);
// The same of a profile already read.
std::vector<double> profile_amplification(const SiteProfile& p, const std::string& method);
// "PROFILE site-profile.csv" or "VS30 400 M/S", with " QWL" for the quarter-wavelength
// factor: the title of the spectrum record, at most 80 characters.
std::string profile_amplification_title(const ProfileAmplification& a);

// The table of the factors, `frequency_hz,amplification` with a row at every grid
// frequency, each number its shortest round-trip text: read back as an amplification
// table (formats/amplification_table.h), it gives the same values exactly.
std::string amplification_table_text(const std::vector<double>& factors);

}  // namespace velmo
