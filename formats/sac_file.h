// SAC binary files: a 632-byte header (70 floats, 40 integers, 192 bytes of text),
// then NPTS samples as 32-bit IEEE floats, in either byte order (the header's
// NVHDR, 6, tells which). Word numbers below are 1-based as the format counts them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/raw_record.h"

namespace velmo {

constexpr std::size_t kSacHeaderBytes = 632;

struct SacWrite {
  double delta = 0.01;
  std::int64_t start_us = 0;  // the reference time; B = 0
  double stla = -12345.0, stlo = -12345.0;
  std::string station, network, channel, location, unit;  // unit goes into KUSER0
};

// Whether content starts with a SAC header, and in which byte order (swap: not
// this machine's).
bool sac_byte_order(std::string_view content, bool& swap);

// A little-endian SAC file of the samples (as float32).
std::string sac_file(const SacWrite& header, const std::vector<double>& samples);

}  // namespace velmo
