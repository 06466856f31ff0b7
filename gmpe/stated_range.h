// The range of each ground-motion model's inputs that its authors state (or that its
// published tables exercise): a case outside it is still computed, as given, and told.
//
// Conventions (those of models.h): Mw, distances in km, Vs30 in m/s, rake in degrees.
#pragma once

#include <string>
#include <vector>

#include "gmpe/models.h"

namespace velmo::gmpe {

// One input of a case outside the model's stated range.
struct RangeNote {
  std::string reason;  // what is outside, the same for every case of that kind ("mw above")
  std::string text;    // for the user: "Mw 9 is above the model's stated range (3 to 8.5)"
};

// The inputs of `c` outside the stated range of `model`; empty when all are within it.
std::vector<RangeNote> outside_stated_range(Model model, const Case& c);

}  // namespace velmo::gmpe
