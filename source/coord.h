// Position of a point in the frame of a fault, on a spherical Earth.
//
// Conventions. Angles in degrees (east longitude and north latitude positive,
// strike clockwise from north, dip down from horizontal with the fault dipping to
// the right of the strike direction), depths and results in km. The origin of the
// frame is the point (OLON, OLAT, ODEP); XF runs along strike, YF up dip within
// the fault plane, ZF along the fault normal, positive on the hanging-wall side
// (right-handed). The Earth is a sphere of radius 6365 km. Writes only XF, YF, ZF.
#pragma once

namespace velmo {

void to_fault_frame(double OLON, double OLAT, double ODEP, double STRIKE, double DIP, double PLON,
                    double PLAT, double PDEP, double& XF, double& YF, double& ZF);

}  // namespace velmo
