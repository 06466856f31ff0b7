// A record as a reader finds it in its file, before units and sampling are
// brought to the system's (import_record does that).
//
// Conventions: samples in the file's own unit (`unit`), `dt` seconds apart;
// `start_us` is the time of the first sample in microseconds since
// 1970-01-01T00:00:00 UTC when the file gives one. Coordinates in degrees,
// elevation in metres.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/title.h"

namespace velmo {

struct RawRecord {
  std::string format;  // knet, cosmos, at2, esm, sac, mseed, columns, velmo, csmip, ...
  std::string network, station, location, channel;
  std::string unit;    // g, m/s2, cm/s2, gal, counts; "" when the file does not say
  double scale = 0.0;  // factor already applied to give `unit` (K-NET counts), 0 if none
  double dt = 0.0;     // sampling interval, s
  std::vector<double> samples;
  std::optional<std::int64_t> start_us;
  std::optional<double> latitude, longitude, elevation;
  // Degrees clockwise from north of the component's positive direction, where the
  // file gives it (none for a vertical or where the file does not say).
  std::optional<double> azimuth;
  std::string title;  // the file's own title (velmo records) or ""
  // Header of a waveform record read as it is (format velmo): carried unchanged.
  struct Carried {
    std::int32_t IHD2 = 0, IHD4 = 0;
    IntHeader IHEAD{};
    RealHeader RHEAD{};
  };
  std::optional<Carried> carried;
  std::vector<std::string> notes;  // lines for the user (e.g. the unit taken from --units)
};

}  // namespace velmo
