// miniSEED 2 records, read and written with libmseed.
//
// Times are libmseed's high-precision times: microseconds since
// 1970-01-01T00:00:00 UTC. Written files hold FLOAT64 samples (bit-exact) in
// 4096-byte big-endian records (INT32 on request).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/seed_codes.h"

namespace velmo {

struct MseedWrite {
  std::string network, station, location, channel;
  std::int64_t start_us = 0;
  double rate = 100.0;  // samples per second
  bool int32 = false;   // INT32 samples (rounded), as raw channels in counts hold them
};

// The packed records. Codes longer than the SEED header's fields (network 2, station 5,
// location 2, channel 3) are cut there by the packer: exports use export_mseed_file.
std::string mseed_file(const MseedWrite& header, const std::vector<double>& samples);

// An exported record's file: FLOAT64 samples, the codes as given, refused (FormatError,
// check_seed_id) where one breaks the SEED rules — never cut; `start_us` is the first
// sample's time, as the caller gives it.
std::string export_mseed_file(const SeedId& id, std::int64_t start_us, double rate,
                              const std::vector<double>& samples);

// Whether content starts with a miniSEED record.
bool looks_like_mseed(std::string_view content);

}  // namespace velmo
