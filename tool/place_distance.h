// How far apart two places on the surface are, for telling a station's given place from
// the one its record's header holds.
//
// Conventions: degrees (east longitude, north latitude), km. A flat-earth
// approximation about the mean latitude (111.195 km a degree), good to a fraction of a
// per cent over the few km it is used for.
#pragma once

namespace velmo {

inline constexpr double kPlaceToleranceKm = 1.0;  // a given place further off is warned of

double surface_km_apart(double lon1, double lat1, double lon2, double lat2);

}  // namespace velmo
