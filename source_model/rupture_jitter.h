// Rupture jitter: every element of a source model's areas made an area of its own (one
// element, the area's NSUP and rise time), starting when the rupture front reaches its
// centre, perturbed by a draw of U(−½, ½) of the element's crossing time (its side over
// Vr). It breaks the coherence of the element sum that a rupture front at exactly Vr
// keeps at the frequencies of Vr over the element size.
//
// Conventions as in fault_areas.h (thousandths of km on the fault, N·m, s). The draws
// come from UniformDraw (batch/uniform_draw.h) with the seed given, in the areas'
// order, elements along strike outer and down dip inner, as integer thousandths of the
// crossing time in [−500, 500]: the same seed gives the same areas on any machine.
#pragma once

#include <cstdint>
#include <vector>

#include "source_model/fault_areas.h"

namespace velmo {

// The element areas of `areas` (each area's elements as rectangles on the 0.001 km
// grid that tile it, their moments in proportion to their areas, their levels the
// area's over √(NL·NW) so that they add up to it incoherently). A start time below 0
// is 0.
std::vector<FaultArea> jittered_areas(const FaultPlane& fault, const std::vector<FaultArea>& areas,
                                      std::uint64_t seed);

}  // namespace velmo
