// The transform's read-only tables: every stage's butterfly factors for both
// directions and the reversal of 15-bit indices.
//
// The factors of the stage of half span h (span L = 2h) are W^(j−1), j = 1..h, at
// [h + j − 1], W = exp(IND · i·2π′/L) with 2π′ twice the single-precision π widened to
// double, formed by complex products, a division by (L, 0.0) by Smith's method and the
// complex exponential, and raised to each power by right-to-left binary powering: the
// bits of powering on every butterfly. Index 0 is unused. Direction d: 0 for IND = −1,
// 1 for IND = +1.
#pragma once

#include "core/grid.h"

namespace velmo {

constexpr int kFftMaxLog = 15;  // log2 kNfft

struct FftTables {
  alignas(64) double tr[2][kNfft];
  alignas(64) double ti[2][kNfft];
  int rev[kNfft];  // rev[j]: j's 15 bits in reverse order
};

// Built on the first call (once, whichever thread gets there first), read-only after.
const FftTables& fft_tables();

}  // namespace velmo
