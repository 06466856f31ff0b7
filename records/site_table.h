// The site table (fort.3): the number of sites, then one line per site with its
// longitude, latitude and depth.
#pragma once

#include <array>
#include <cstdint>

#include "core/grid.h"
#include "records/stream.h"

namespace velmo {

using SiteArray = std::array<double, kMaxSite>;

// Reads the table from `unit3`; stops the run with "too many sites" or
// "error in fort.3".
void read_site_table(Stream& unit3, std::int32_t& NSITE, SiteArray& SLON, SiteArray& SLAT,
                     SiteArray& SDEP);

}  // namespace velmo
