// StationXML beside exported records (FDSN StationXML 1.1): the network, its stations with
// their coordinates and elevation, and one channel per exported component with its
// azimuth, dip, sample rate and the unit of its samples.
//
// Conventions: latitude and longitude in degrees, elevation in metres (the channels at
// the station's place, depth 0 m); azimuth in degrees clockwise from north (written
// within 0–360°), dip in degrees down from the horizontal (0 for a horizontal, −90 for a
// vertical pointing up), each left out where it is not known; sample rate in samples per second. The unit of the samples is
// told as the channel's InstrumentSensitivity: input unit M/S**2, output unit that of
// the samples (CM/S**2 for "cm/s2", with the value 100: 1 m/s² gives 100 sample units),
// at 1 Hz; a reader that divides the samples by the sensitivity gets m/s². Velocity
// (cm/s) and displacement (cm) exports likewise: input M/S or M, value 100. Channel type
// SYNTHESIZED. Times: microseconds since 1970-01-01T00:00:00 UTC. Texts (the site's
// name) must be UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

struct InventoryChannel {
  std::string location, code;  // SEED codes (seed_codes.h)
  std::optional<double> azimuth, dip;  // unset: not known, left out
  double sample_rate = 100.0;
  std::string unit = "cm/s2";  // of the samples: cm/s2, m/s2, cm/s or cm
};

struct InventoryStation {
  std::string code;  // SEED station code
  std::string name;  // Site/Name; the code when empty
  double latitude = 0.0, longitude = 0.0, elevation = 0.0;
  std::vector<InventoryChannel> channels;
};

struct Inventory {
  std::string network;                   // SEED network code
  std::optional<std::int64_t> start_us;  // startDate of the network, stations and channels
  std::int64_t created_us = 0;           // Created: when the document was made (the run's time)
  std::vector<InventoryStation> stations;
};

// The document's text. Throws FormatError where a code breaks the SEED rules, where two
// stations share a code or two channels of a station share location and channel codes,
// and for a unit other than those above.
std::string station_xml_text(const Inventory& inventory);

}  // namespace velmo
