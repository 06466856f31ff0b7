/*
 * Turns components and intensity measures into the fixed texts of the output rows and formats
 * numbers for rows and messages.
 */
#include "gmpe/ground_motion.h"

#include <cstdio>

namespace velmo::gmpe {

const char* component_name(Component c) {
  switch (c) {
    case Component::RotD50:
      return "rotd50";
    case Component::GeometricMean:
      return "geometric_mean";
    case Component::LargerHorizontal:
      return "larger_horizontal";
  }
  return "";
}

const char* imt_name(Imt imt) {
  switch (imt) {
    case Imt::Pga:
      return "pga";
    case Imt::Pgv:
      return "pgv";
    case Imt::Psa:
      return "psa";
  }
  return "";
}

const char* imt_unit(Imt imt) {
  return imt == Imt::Pgv ? "cm/s" : "g";
}

std::string short_number(double x) {
  // The longest %.9g result, such as -1.23456789e-308, has 16 characters, so 32 bytes do not
  // truncate.
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", x);
  return text;
}

}  // namespace velmo::gmpe
