// The areas of a characterized source on its fault plane: the asperities, the
// background cut into rectangles around them, and each area's moment, rise time,
// element counts, rupture start point and start time.
//
// Conventions. A position on the fault is (x, y) in km: x along strike from the
// fault's first edge, y down dip from its upper edge. Every edge lies on the 0.001 km
// grid and is held as integer thousandths (source/thousandths.h), so that the areas
// tile the fault exactly and every written length fits the scenario's F8.3 fields.
// Moments in N·m, times in s, velocities in km/s. The fault's origin is its upper
// edge's first corner (x = 0, y = 0) at the top depth.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "source/start_point.h"

namespace velmo {

struct FaultPlane {
  double longitude = 0, latitude = 0, top_depth = 0;  // the origin: deg, deg, km
  double strike = 0, dip = 0;                         // deg
  std::int64_t length = 0, width = 0;                 // thousandths of km
};

struct Rectangle {  // thousandths of km
  std::int64_t x = 0, y = 0, length = 0, width = 0;
  std::int64_t area() const { return length * width; }  // millionths of km²
};

// Where the asperities go: their areas (km²) and the centres asked for (km; a
// centre is placed as near as the fault allows).
struct AsperityLayout {
  std::vector<double> areas;
  std::vector<double> centre_x, centre_y;
};

// Each asperity as square as the fault's width allows (side √Sa, at most W), its
// sides on the 0.001 km grid, centred where asked and moved inside the fault.
// Throws std::invalid_argument (its text naming what does not fit) when one is
// longer than the fault or two overlap.
std::vector<Rectangle> asperity_rectangles(const FaultPlane& fault, const AsperityLayout& layout);

// The default centres of n asperities: spread evenly along strike (the middles of n
// equal parts of the length), centred in the upper two thirds of the width.
void default_centres(const FaultPlane& fault, AsperityLayout& layout);

// The fault minus the asperities, cut along the asperities' edges: strips along strike
// between consecutive edges x, each less the asperities crossing it. No two overlap and
// together with the asperities they cover the fault.
std::vector<Rectangle> background_rectangles(const FaultPlane& fault,
                                             const std::vector<Rectangle>& asperities);

// One area of the scenario.
struct FaultArea {
  std::string name;  // "asperity 1", "background 2"
  bool asperity = false;
  Rectangle rectangle;
  double moment = 0;  // N·m
  double rupture_velocity = 0, rise_time = 0, start_time = 0;
  StartPoint start;  // thousandths; HX, HY from the area's own edges
  std::int64_t elements_along_strike = 0, elements_along_dip = 0, superposition = 0;
  double start_x = 0, start_y = 0;  // the start point on the fault (x, y), km
  double level = 0;                 // the short-period level it is to make, N·m/s²
};

// The short-period level (N·m/s²) the summation makes of an area at high frequency:
// EM0·(2π FC)²·√(NL·NW), EM0 = M0/(NL·NW·NSUP), FC = 0.66 β/√(element area), computed as
// the summation computes EM0 and FC (β in km/s).
double level_made(const FaultArea& area, double shear_velocity);

// The incoherent sum of the areas' levels made: √(Σ level²).
double fault_level_made(const std::vector<FaultArea>& areas, double shear_velocity);

// How the summation is to sample the areas: the levels each is to make (one per
// asperity, and the whole background's), the element size asked for (thousandths of
// km) and the rise time (of each area's moment by the scaling, or the recipe's 0.5·W/Vr).
struct AreaSampling {
  double shear_velocity = 0;            // β, km/s
  std::vector<double> asperity_levels;  // N·m/s²
  double background_level = 0;          // N·m/s²
  std::int64_t element_size = 0;
  bool recipe_rise_time = false;
};

struct AreaMoments {
  std::vector<double> asperities;  // N·m, one per asperity
  double background = 0;           // N·m, over all background rectangles
};

// The areas with their moments (a background rectangle of area S_r gets M0b·S_r/Sb of
// the background moment, Sb the rectangles' sum), element counts and NSUP chosen so
// that each asperity makes its level and the background as a whole its level within
// about 1 % (elements as near the size asked for and as square as that allows; the
// background's rectangles share one element size and one NSUP), rise times (of the
// area's own moment, 2.03e-9·(M0 in dyne·cm)^(1/3) s, or the recipe's τ = 0.5·W/Vr: the
// asperity's own width, the fault's for the background),
// and start points and times of rupture spreading at Vr from the
// hypocentre (hx, hy), thousandths of km: the start point of an area is its point
// nearest the hypocentre, placed through the run's fault frame (move_start_point), and
// its start time the distance in the plane from the hypocentre's placed point to it
// over Vr.
std::vector<FaultArea> fault_areas(const FaultPlane& fault,
                                   const std::vector<Rectangle>& asperities,
                                   const AreaMoments& moments, double rupture_velocity,
                                   const AreaSampling& sampling, std::int64_t hx,
                                   std::int64_t hy);

// Starts area `a` at (px, py) on the fault (thousandths): the point placed through the
// run's fault frame (move_start_point), its HX and HY measured back from the area's
// edges, start_x and start_y set. Returns the placed point (in the fault's frame).
StartPoint start_area_at(const FaultPlane& fault, FaultArea& a, std::int64_t px,
                         std::int64_t py);

// The fault's origin as the placement of a start point: the corner at HX = 0 and
// HY = W from the deepest edge.
AreaPlacement fault_placement(const FaultPlane& fault);

}  // namespace velmo
