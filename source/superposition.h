// Correction function for the superposition of element events in time.
//
// Conventions. The element's moment is released as one impulse of weight 1 at
// time zero followed by (NSUP − 1)·100 impulses at equal steps over the rise
// time TAU (s), with weights falling exponentially from 1 to about 1/e and
// normalised to carry NSUP − 1 element events. A delay of t seconds is the
// factor exp(−iωt). CORR is the caller's spectrum: element k (at [k − 1]) holds
// ω = (k − 1)·DW for k = 1..kNhalf; element 1 is set to (NSUP, 0); elements
// above kNhalf are not touched. No state is kept between calls, and calls on
// different outputs may run concurrently.
#pragma once

#include <cstdint>
#include <span>

#include "core/grid.h"

namespace velmo {

void superposition_correction(double TAU, int NSUP, double DW, Spectrum& CORR);

// superposition_correction in pieces, for running it on several threads: the frequency
// elements are independent of each other, and the terms of one element are added in
// increasing j whatever the pieces, so any split gives the bits of superposition_correction.
// CORR is any array laid out as a spectrum that holds the indices of the range.
//
// Number of terms, (NSUP − 1)·100, or 0 when NSUP < 2.
std::int64_t superposition_term_count(int NSUP);
// The real factor exp(−(j − 1)/((NSUP − 1)·100)) of terms j = j0, j0 + 1, … into WEIGHT.
void superposition_weights(int NSUP, std::int64_t j0, std::span<double> WEIGHT);
// Starts the sums at the indices of `range`: (1, 0), and (NSUP, 0) at index 0 (element 1).
void start_superposition(int NSUP, std::span<Cplx> CORR, IndexRange range);
// Adds terms j0 .. j0 + WEIGHT.size() − 1, whose factors superposition_weights gave, at the
// indices of `range` of CORR (1 ≤ range.begin: element 1 takes no terms).
void add_superposition_terms(double TAU, int NSUP, double DW, std::int64_t j0,
                             std::span<const double> WEIGHT, std::span<Cplx> CORR,
                             IndexRange range);

}  // namespace velmo
