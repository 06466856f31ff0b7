// Distance from a site on the surface to the nearest source area, km.
//
// Each area is the rectangle of the fault summation: in the fault frame of to_fault_frame with
// the rupture start point as origin, x from −HX to FLEN − HX along strike, y from −HY
// to FWID − HY up dip; the distance is the shortest from the site to any point of it.
#pragma once

#include <vector>

#include "scenario/scenario.h"

namespace velmo {

double nearest_area_distance(const std::vector<AreaValues>& areas, double longitude,
                             double latitude);

}  // namespace velmo
