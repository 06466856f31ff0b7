// Source and site metrics of a scenario: magnitudes, hypocentre, depth of the top of
// the rupture and the standard distances of a site from the rupture.
//
// Conventions. Angles in degrees (east longitude and north latitude positive, strike
// clockwise from north, the area dipping to the right of the strike direction), depths
// and distances in km, moments in dyne·cm as in the scenario (1 N·m = 10⁷ dyne·cm),
// times in s. An area is the rectangle of the fault summation: in the fault frame of
// to_fault_frame (source/coord.h) with its rupture start point as origin, x from −HX to
// FLEN − HX along strike and y from −HY to FWID − HY up dip. Sites are on the surface
// (depth 0). Every distance is measured in the run's local frame, the one the
// synthesis places elements and sites in: to_fault_frame of the site with an area's
// start point as origin, with that area's dip for distances to the plane and with dip
// 0 (horizontal, along strike and to its left, up) for horizontal distances.
//
//   Mw      (log10 M0 − 9.1)/1.5, M0 in N·m; of an area from its moment, of the scenario
//           from the sum of the areas' moments.
//   hypocentre  the rupture start point of the area that starts first (the smallest
//           start time; the first such area on a tie).
//   Ztor    depth of the top of the rupture: the least over the areas of
//           HDEP − (FWID − HY)·sin(DIP) (negative if an area reaches above the surface).
//   Rrup    closest distance from the site to the rupture surface (the union of the
//           areas): the least over the areas of the distance to the rectangle in its
//           frame. It is the `distance_km` of run.json.
//   Rjb     closest horizontal distance from the site to the surface projection of the
//           rupture: the least over the areas of the distance, in the area's horizontal
//           frame, to its projection (0 above the rupture).
//   Rx      (NGA-West2) horizontal distance from the site to the line of the first
//           area's top edge, extended without end along its strike, measured at right
//           angles to the strike; positive on the hanging-wall side (right of strike),
//           negative on the footwall side; in the first area's horizontal frame.
//   Ry0     (NGA-West2) horizontal distance from the site, parallel to the first area's
//           strike, beyond the nearer end of the rupture; 0 between the ends. The ends
//           are the least and greatest along-strike positions of all areas' corners in
//           the first area's horizontal frame; another area's corners are placed from
//           the surface point above its start point (in that frame) by its strike, dip
//           and extent, as on a map.
//   Rhypo   distance from the site to the hypocentre (in the hypocentre area's frame).
//   Repi    horizontal distance from the site to the epicentre, the point of the
//           surface above the hypocentre (in that area's horizontal frame).
#pragma once

#include <cstddef>
#include <span>

namespace velmo {

struct FaultArea {
  double longitude = 0, latitude = 0, depth = 0;  // rupture start point (HLON HLAT HDEP)
  double length = 0, width = 0;                   // FLEN FWID
  double along_strike = 0, up_dip = 0;            // HX HY
  double strike = 0, dip = 0;                     // STRIKE DIP
  double moment = 0;                              // M0, dyne·cm
  double start_time = 0;                          // TSHIFT
};

double newton_metre_from_dyne_cm(double moment);
double dyne_cm_from_newton_metre(double moment);
// Mw of a moment in N·m, and the moment in N·m of an Mw (its inverse).
double moment_magnitude(double moment_newton_metre);
double moment_of_magnitude(double mw);
// Mw of one area and of the scenario (the sum of the areas' moments; areas not empty).
double area_magnitude(const FaultArea& area);
double scenario_magnitude(std::span<const FaultArea> areas);

struct Hypocentre {
  double longitude = 0, latitude = 0, depth = 0;
  std::size_t area = 0;  // index of the area it starts
};
Hypocentre hypocentre(std::span<const FaultArea> areas);

double top_of_rupture_depth(std::span<const FaultArea> areas);
// The index of the area whose upper edge is shallowest (the first of those equally
// shallow); areas not empty.
std::size_t shallowest_area(std::span<const FaultArea> areas);

struct SiteDistances {
  double rrup = 0, rjb = 0, rx = 0, ry0 = 0, rhypo = 0, repi = 0;
};
// The distances of the site at (longitude, latitude) on the surface; areas not empty. Rx
// is measured from the upper edge of the shallowest area (shallowest_area), Ry0 from the
// ends of all the areas along the first one's strike.
SiteDistances site_distances(std::span<const FaultArea> areas, double longitude, double latitude);

}  // namespace velmo
