// Fault transfer function of one rectangular area for one site.
//
// Conventions. Positions in degrees and km, velocities in km/s, times in s. The
// area is split into NL × NW equal elements; element (i, j) is centred, in the
// fault frame of to_fault_frame with the rupture start point as origin, at
//   x(i) = −HX + (FLEN/NL)·(i − 0.5) along strike, y(j) = −HY + (FWID/NW)·(j − 0.5) up dip.
// Each element contributes (R0/Rij)·exp(−ω(Rij − R0)/(2Qβ))·exp(−iωt) with Rij the
// element-to-site distance, t = Rij/BETA + (rupture time) + TSHIFT and
// Q = Q0·f^QN; at zero frequency only R0/Rij. A delay of t seconds is the factor
// exp(−iωt). GSUM is the caller's spectrum: element k (at [k − 1]) holds
// ω = (k − 1)·DW for k = 1..kNhalf and is rewritten on every call; elements
// above kNhalf are not touched. No state is kept between calls, and calls on
// different outputs may run concurrently.
#pragma once

#include <cstdint>
#include <span>

#include "core/grid.h"

namespace velmo {

void fault_transfer_function(double BETA, double HLON, double HLAT, double HDEP, double FLEN,
                             double FWID, double HX, double HY, double STRIKE, double DIP, int NL,
                             int NW, double TSHIFT, double DW, double R0, double VR, double SLON,
                             double SLAT, double SDEP, Spectrum& GSUM, double Q0, double QN);

// fault_transfer_function in pieces, for running it on several threads: the frequency
// elements are independent of each other, and the elements of the area are added to each
// one in the order i outer, j inner whatever the pieces, so any split gives the bits of
// fault_transfer_function. GSUM is any array laid out as a spectrum that holds the indices
// of the range.
//
// The path terms of one element, each formed as in the sum.
struct PathTerm {
  double t;      // delay: Rij/BETA + rupture time + TSHIFT
  double rel;    // Rij − R0
  double scale;  // R0/Rij
};
// Path terms of the elements first, first + 1, … (numbered from 0, i outer, j inner) into
// PATHS, for the site at (XS, YS, ZS) in the fault frame (to_fault_frame of the site).
void fault_path_terms(double BETA, double FLEN, double FWID, double HX, double HY, int NL, int NW,
                      double TSHIFT, double R0, double VR, double XS, double YS, double ZS,
                      std::int64_t first, std::span<PathTerm> PATHS);
// Q(k) = f^QN·Q0 with f = ω/2/π, ω = (k − 1)·DW, for k = 2..kNhalf; Q(1) is not used.
void fault_quality_factors(double DW, double Q0, double QN, HalfSpectrum& Q);
// Adds the terms of PATHS at the indices of `range` of GSUM (1 ≤ range.begin: the zero
// frequency is add_fault_terms_at_zero's).
void add_fault_terms(std::span<const PathTerm> PATHS, double BETA, double DW, const HalfSpectrum& Q,
                     std::span<Cplx> GSUM, IndexRange range);
// Adds the zero-frequency terms R0/Rij of PATHS to GSUM(1).
void add_fault_terms_at_zero(std::span<const PathTerm> PATHS, std::span<Cplx> GSUM);

}  // namespace velmo
