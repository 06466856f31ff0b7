/*
 * Finds one channel epoch in a StationXML document and copies its metadata out. find_channel()
 * walks networks, stations and channels in document order and returns at the first channel whose
 * codes and dates match; the helpers make element lookup independent of namespace prefixes and let
 * absent elements pass through as null nodes. The result holds its own strings and numbers, so it
 * outlives the parsed document.
 */
#include "formats/station_xml.h"

#include <pugixml.hpp>

#include "formats/import_record.h"
#include "formats/text_lines.h"
#include "formats/utc_time.h"

namespace velmo {

namespace {

// Element names may carry a namespace prefix ("fsx:Channel").
bool named(const pugi::xml_node& n, std::string_view name) {
  std::string_view s = n.name();
  const std::size_t colon = s.find(':');
  if (colon != std::string_view::npos) s = s.substr(colon + 1);
  return s == name;
}

// The first child of that name, or a null node. pugixml lets a null node be queried like an empty
// element, so calls can be nested without a test at each level.
pugi::xml_node child(const pugi::xml_node& n, std::string_view name) {
  for (const pugi::xml_node c : n.children())
    if (named(c, name)) return c;
  return {};
}

// Empty for a missing element as well as for text that isn't a finite number.
std::optional<double> number(const pugi::xml_node& n) {
  double v = 0;
  if (!n || !parse_double(n.child_value(), v)) return std::nullopt;
  return v;
}

// The range includes its start and excludes its end, so where one epoch ends at T and the next
// starts there, T belongs to the later one. A missing bound is open; a date that can't be parsed
// throws.
bool valid_at(const pugi::xml_node& n, std::int64_t t, const std::string& file) {
  const auto bound = [&](const char* attr) -> std::optional<std::int64_t> {
    const pugi::xml_attribute a = n.attribute(attr);
    if (!a) return std::nullopt;
    const auto v = parse_iso8601(a.value());
    if (!v)
      throw FormatError(file + ":byte " + std::to_string(n.offset_debug()) +
                        ": expected an ISO-8601 " + attr + ", found \"" + a.value() + "\"");
    return v;
  };
  const auto start = bound("startDate"), end = bound("endDate");
  return (!start || *start <= t) && (!end || t < *end);
}

}  // namespace

ChannelResponse find_channel(const std::string& file, std::string_view content,
                             const std::string& network, const std::string& station,
                             const std::string& location, const std::string& channel,
                             std::int64_t time_us) {
  pugi::xml_document doc;
  const pugi::xml_parse_result ok = doc.load_buffer(content.data(), content.size());
  if (!ok)
    throw FormatError(file + ":byte " + std::to_string(ok.offset) + ": expected StationXML (" +
                      ok.description() + ")");
  const pugi::xml_node root = doc.document_element();
  if (!named(root, "FDSNStationXML"))
    throw FormatError(file + ":byte " + std::to_string(root.offset_debug()) +
                      ": expected the element FDSNStationXML");
  for (const pugi::xml_node net : root.children()) {
    if (!named(net, "Network") || network != net.attribute("code").value()) continue;
    for (const pugi::xml_node sta : net.children()) {
      if (!named(sta, "Station") || station != sta.attribute("code").value()) continue;
      for (const pugi::xml_node cha : sta.children()) {
        // valid_at() comes last, so a bad date matters only in a channel whose codes match. An
        // absent locationCode reads as empty text.
        if (!named(cha, "Channel") || channel != cha.attribute("code").value() ||
            location != cha.attribute("locationCode").value() || !valid_at(cha, time_us, file))
          continue;
        ChannelResponse r;
        // The channel's own value wins, then the station's; with neither, OUT keeps its 0.
        const auto at = [&](const char* name, double& out) {
          const auto v = number(child(cha, name));
          const auto s = number(child(sta, name));
          if (v)
            out = *v;
          else if (s)
            out = *s;
        };
        at("Latitude", r.latitude);
        at("Longitude", r.longitude);
        at("Elevation", r.elevation);
        const pugi::xml_node sens = child(child(cha, "Response"), "InstrumentSensitivity");
        if (sens) {
          r.sensitivity = number(child(sens, "Value"));
          r.frequency = number(child(sens, "Frequency")).value_or(0.0);
          r.input_unit = trim(child(child(sens, "InputUnits"), "Name").child_value());
          r.output_unit = trim(child(child(sens, "OutputUnits"), "Name").child_value());
        }
        r.azimuth = number(child(cha, "Azimuth"));
        r.dip = number(child(cha, "Dip"));
        r.sample_rate = number(child(cha, "SampleRate"));
        return r;
      }
    }
  }
  // Reached also when the codes exist but no epoch holds the time, hence the time in the message.
  throw FormatError(file + ": no channel " + network + "." + station + "." + location + "." +
                    channel + " valid at " + iso8601(time_us));
}

}  // namespace velmo
