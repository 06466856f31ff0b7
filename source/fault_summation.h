// Fault transfer function of one rectangular area for one site.
//
// Conventions. Positions in degrees and km, velocities in km/s, times in s. The
// area is split into NL × NW equal elements; element (i, j) is centred, in the
// fault frame of COORD with the rupture start point as origin, at
//   x(i) = −HX + (FLEN/NL)·(i − 0.5) along strike, y(j) = −HY + (FWID/NW)·(j − 0.5) up dip.
// Each element contributes (R0/Rij)·exp(−ω(Rij − R0)/(2Qβ))·exp(−iωt) with Rij the
// element-to-site distance, t = Rij/BETA + (rupture time) + TSHIFT and
// Q = Q0·f^QN; at zero frequency only R0/Rij. A delay of t seconds is the factor
// exp(−iωt). GSUM is the caller's spectrum: element k (at [k − 1]) holds
// ω = (k − 1)·DW for k = 1..kNhalf and is rewritten on every call; elements
// above kNhalf are not touched. No state is kept between calls, and calls on
// different outputs may run concurrently.
#pragma once

#include "run/grid.h"

namespace velmo {

void SUM2(double BETA, double HLON, double HLAT, double HDEP, double FLEN, double FWID, double HX,
          double HY, double STRIKE, double DIP, int NL, int NW, double TSHIFT, double DW, double R0,
          double VR, double SLON, double SLAT, double SDEP, Spectrum& GSUM, double Q0, double QN);

}  // namespace velmo
