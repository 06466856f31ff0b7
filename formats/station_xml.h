// StationXML inventories: the coordinates and the flat-band sensitivity of a
// channel valid at a given time.
//
// Conventions: coordinates in degrees, elevation in metres; `sensitivity` in
// counts per `input_unit` (such as "M/S**2") at `frequency` Hz, the counts in
// `output_unit`; azimuth in degrees clockwise from north, dip in degrees down from
// the horizontal (−90 up); sample rate in samples per second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

struct ChannelResponse {
  double latitude = 0, longitude = 0, elevation = 0;
  std::optional<double> sensitivity;
  double frequency = 0;
  std::string input_unit, output_unit;
  std::optional<double> azimuth, dip, sample_rate;  // where the channel gives them
};

// The channel network.station.location.channel whose date range holds `time_us`;
// throws FormatError naming the file when the XML is damaged or no channel matches.
ChannelResponse find_channel(const std::string& file, std::string_view content,
                             const std::string& network, const std::string& station,
                             const std::string& location, const std::string& channel,
                             std::int64_t time_us);

}  // namespace velmo
