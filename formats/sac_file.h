// SAC binary files: a 632-byte header (70 floats, 40 integers, 192 bytes of text),
// then NPTS samples as 32-bit IEEE floats, in either byte order (the header's
// NVHDR, 6, tells which). Word numbers below are 1-based as the format counts them.
//
// Written files: little-endian; the reference time (NZYEAR..NZMSEC) is the event's
// origin where it is known (IZTYPE = IO, O = 0), else the first sample's time (IZTYPE =
// IB), to the millisecond; B is the first sample's time from it in s (−10 s for a
// run's records; the sub-millisecond rest otherwise), E = B + (NPTS − 1)·DELTA.
// DEPMIN, DEPMAX, DEPMEN of the samples. Units: the samples are written as they are
// given, in cm/s², with IDEP = IUNKN (5) and the unit named in KUSER0 ("cm/s2"): SAC's
// IACC would mean nm/s². Event depth EVDP in km, station elevation STEL in m, angles in
// degrees: CMPAZ clockwise from north, CMPINC from the vertical (0 up, 90 horizontal).
// With the station's and the event's coordinates, DIST (km), AZ, BAZ and GCARC
// (degrees) are computed on a sphere of radius 6371 km and LCALDA = 1; otherwise
// LCALDA = 0. LPSPOL and LOVROK are 1 (true). A header value that is not given keeps
// SAC's undefined value (-12345).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/raw_record.h"

namespace velmo {

constexpr std::size_t kSacHeaderBytes = 632;

// The event of a record, as an export knows it; unset fields are unknown.
struct SacEvent {
  std::optional<std::int64_t> origin_us;            // origin time (UTC): O = origin − reference
  std::optional<double> latitude, longitude;        // hypocentre, degrees: EVLA, EVLO
  std::optional<double> depth_km;                   // EVDP
  std::optional<double> magnitude_mw;               // MAG, with IMAGTYP = IMW
};

// What a written file says of its record: the samples' interval and start, the station
// and component, the event.
struct SacWrite {
  double delta = 0.01;
  std::int64_t start_us = 0;  // the first sample's time
  std::optional<double> stla, stlo, stel;  // STLA, STLO (degrees), STEL (m)
  std::optional<double> cmpaz, cmpinc;     // CMPAZ, CMPINC (degrees)
  SacEvent event;  // LCALDA is 1 where both the station's and the event's coordinates are given
  std::string station, network, channel, location, unit;  // unit goes into KUSER0
};

// Whether content starts with a SAC header, and in which byte order (swap: not
// this machine's).
bool sac_byte_order(std::string_view content, bool& swap);

// A little-endian SAC file of the samples (as float32).
std::string sac_file(const SacWrite& header, const std::vector<double>& samples);

}  // namespace velmo
