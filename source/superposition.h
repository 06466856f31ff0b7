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

#include "run/grid.h"

namespace velmo {

void SUM1(double TAU, int NSUP, double DW, Spectrum& CORR);

}  // namespace velmo
