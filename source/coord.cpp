#include "source/coord.h"

#include <cmath>

#include "core/grid.h"

namespace velmo {

namespace {

constexpr double REARTH = 6365.0;  // km

double radians(double deg) {
  return ((deg / 360.0) * 2.0) * PI;
}

}  // namespace

void to_fault_frame(double OLON, double OLAT, double ODEP, double STRIKE, double DIP, double PLON,
                    double PLAT, double PDEP, double& XF, double& YF, double& ZF) {
  const double phi0 = radians(OLAT);
  const double phi = radians(PLAT);
  const double dlam = radians(PLON - OLON);
  const double theta = radians(STRIKE);
  const double delta = radians(DIP);
  const double R = REARTH;

  // East, north and up components of the point relative to the origin. The
  // up component is ODEP − c·PDEP − (1 − c)·R with c the cosine of the angular
  // distance; 1 − c is formed term by term, as below, not from c.
  const double xE = std::sin(dlam) * (std::cos(phi) * (R - PDEP));
  const double xN = (R - PDEP) * (std::sin(phi) * std::cos(phi0) -
                                  std::sin(phi0) * (std::cos(phi) * std::cos(dlam)));
  const double xU =
      ODEP -
      (std::sin(phi) * std::sin(phi0) + std::cos(phi0) * (std::cos(phi) * std::cos(dlam))) * PDEP -
      ((1.0 - std::sin(phi) * std::sin(phi0)) - std::cos(phi0) * (std::cos(phi) * std::cos(dlam))) *
          R;

  // Rotation about the vertical by the strike: s along strike, p horizontal to
  // the left of the strike direction.
  const double s = std::sin(theta) * xE + std::cos(theta) * xN;
  const double p = -(std::cos(theta) * xE) + std::sin(theta) * xN;

  // Rotation about the strike axis by the dip.
  XF = s;
  YF = std::cos(delta) * p + std::sin(delta) * xU;
  ZF = -(std::sin(delta) * p) + std::cos(delta) * xU;
}

}  // namespace velmo
