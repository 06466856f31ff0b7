// Moving the rupture start point of an area without moving the area.
//
// An area is placed by its rupture start point (longitude, latitude in degrees,
// depth in km) and the start point's distances from the area's edges: `hx` km
// along strike from the edge behind it, `hy` km up dip from the deepest edge.
// The elements lie in the plane through the start point with the area's strike
// and dip, at positions measured from the start point in the fault frame of the
// core's coordinate routine (to_fault_frame). Moving the start point to new distances
// (hx′, hy′) therefore moves its coordinates by hx′ − hx along strike and
// hy′ − hy up dip in that frame.
//
// Every value written must fit an F8.3 field: the new coordinates are those of
// the exact point rounded to 0.001° and 0.001 km (within about 60 m of it), and
// hx′, hy′ are measured back from that rounded point, so that the area's edges
// stay where they were to within a metre along strike and up dip; the plane
// through the rounded point may lie off the old one by that rounding distance.
#pragma once

#include <cstdint>

namespace velmo {

struct AreaPlacement {
  double longitude = 0, latitude = 0, depth = 0;  // rupture start point
  double along_strike = 0, up_dip = 0;            // its HX, HY (km)
  double strike = 0, dip = 0;                     // degrees
};

struct StartPoint {  // in thousandths (degrees, km)
  std::int64_t longitude = 0, latitude = 0, depth = 0;
  std::int64_t along_strike = 0, up_dip = 0;
};

// The start point at (along_strike, up_dip) km from the area's edges.
StartPoint move_start_point(const AreaPlacement& area, double along_strike, double up_dip);

}  // namespace velmo
