/*
 * Turns an Inventory into the text of a StationXML document. station_xml_text first runs
 * check_codes over the inventory, then builds a pugixml tree from the network down through
 * add_station and add_channel, and finally prints the tree to a string. The helpers append to the
 * node they are given, so the order of the calls is the order of the elements; the StationXML
 * schema fixes that order, and moving a call can make the document invalid.
 */
#include "formats/station_xml_writer.h"

#include <charconv>
#include <cmath>
#include <pugixml.hpp>
#include <sstream>

#include "formats/import_record.h"
#include "formats/seed_codes.h"
#include "formats/utc_time.h"

namespace velmo {

namespace {

struct SampleUnit {
  const char* unit;
  const char* name;  // as StationXML names it
  const char* description;
  double per_si;  // sample units in 1 SI unit (m/s², m/s or m)
  const char* si_name;
  const char* si_description;
};

constexpr SampleUnit kSampleUnits[] = {
    {"cm/s2", "CM/S**2", "centimetres per second squared", 100.0, "M/S**2",
     "metres per second squared"},
    {"m/s2", "M/S**2", "metres per second squared", 1.0, "M/S**2", "metres per second squared"},
    {"cm/s", "CM/S", "centimetres per second", 100.0, "M/S", "metres per second"},
    {"cm", "CM", "centimetres", 100.0, "M", "metres"},
};

// The spelling must match exactly: "CM/S2" throws. The reference points into the constant table,
// so it stays valid after the call.
const SampleUnit& sample_unit(const std::string& unit, const SeedId& id) {
  for (const SampleUnit& u : kSampleUnits)
    if (unit == u.unit) return u;
  throw FormatError(id.text() + ": expected the unit cm/s2, m/s2, cm/s or cm, found \"" + unit +
                    "\"");
}

// The shortest decimal text that reads back as V.
std::string number_text(double v) {
  // The shortest form of a double takes at most 24 characters (-1.7976931348623157e+308), so the
  // buffer cannot run out. to_chars ignores the locale: the decimal sign is a point everywhere.
  char b[32];
  const auto end = std::to_chars(b, b + sizeof b, v).ptr;
  return std::string(b, end);
}

void text_child(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).text().set(text.c_str());
}

void number_child(pugi::xml_node parent, const char* name, double v) {
  text_child(parent, name, number_text(v));
}

void units_child(pugi::xml_node parent, const char* name, const char* unit,
                 const char* description) {
  pugi::xml_node u = parent.append_child(name);
  text_child(u, "Name", unit);
  text_child(u, "Description", description);
}

void start_date(pugi::xml_node n, const Inventory& inv) {
  // The attribute keeps its own copy of the text, so the temporary string may end with this
  // statement.
  if (inv.start_us) n.append_attribute("startDate") = iso8601(*inv.start_us).c_str();
}

// The codes of every station and channel, and no identifier twice.
void check_codes(const Inventory& inv) {
  if (const std::string problem = seed_code_problem("network", inv.network); !problem.empty())
    throw FormatError("StationXML: " + problem);
  // Two pairs of parallel lists: the name at an index tells where in the inventory the identifier
  // at that index stands.
  std::vector<std::string> stations, station_names, channels, channel_names;
  for (const InventoryStation& s : inv.stations) {
    if (const std::string problem = seed_code_problem("station", s.code); !problem.empty())
      throw FormatError("StationXML: " + problem);
    stations.push_back(inv.network + "." + s.code);
    // The identifier is pushed first, so size() is already the station's number counted from 1.
    station_names.push_back("station " + std::to_string(stations.size()));
    for (const InventoryChannel& c : s.channels) {
      const SeedId id{inv.network, s.code, c.location, c.code};
      check_seed_id(id);
      // Called for its exception alone: a wrong unit is reported before any of the tree is built.
      sample_unit(c.unit, id);
      channels.push_back(id.text());
      // The address difference gives the channel's index in its station; the second channel of the
      // first station becomes "channel 2 of station 1".
      channel_names.push_back("channel " + std::to_string(&c - s.channels.data() + 1) +
                              " of station " + std::to_string(stations.size()));
    }
  }
  // Stations go first: two stations sharing a code could also share channel identifiers, and the
  // error should name the stations.
  check_distinct_ids(stations, station_names);
  check_distinct_ids(channels, channel_names);
}

void add_channel(pugi::xml_node station, const Inventory& inv, const InventoryStation& s,
                 const InventoryChannel& c) {
  pugi::xml_node ch = station.append_child("Channel");
  ch.append_attribute("code") = c.code.c_str();
  ch.append_attribute("locationCode") = c.location.c_str();
  start_date(ch, inv);
  number_child(ch, "Latitude", s.latitude);
  number_child(ch, "Longitude", s.longitude);
  number_child(ch, "Elevation", s.elevation);
  number_child(ch, "Depth", 0.0);
  // fmod keeps the sign of its first argument, hence the second round: −90 stays −90, becomes 270
  // and stays 270; 360 gives 0, then 360, then 0.
  if (c.azimuth)  // within [0, 360)
    number_child(ch, "Azimuth", std::fmod(std::fmod(*c.azimuth, 360.0) + 360.0, 360.0));
  if (c.dip) number_child(ch, "Dip", *c.dip);
  text_child(ch, "Type", "SYNTHESIZED");
  number_child(ch, "SampleRate", c.sample_rate);
  const SampleUnit& u = sample_unit(c.unit, {inv.network, s.code, c.location, c.code});
  pugi::xml_node sens = ch.append_child("Response").append_child("InstrumentSensitivity");
  // Sample units per SI unit: a sample of 981 cm/s² divided by 100 reads as 9.81 m/s².
  number_child(sens, "Value", u.per_si);
  number_child(sens, "Frequency", 1.0);
  units_child(sens, "InputUnits", u.si_name, u.si_description);
  units_child(sens, "OutputUnits", u.name, u.description);
}

void add_station(pugi::xml_node network, const Inventory& inv, const InventoryStation& s) {
  pugi::xml_node st = network.append_child("Station");
  st.append_attribute("code") = s.code.c_str();
  start_date(st, inv);
  number_child(st, "Latitude", s.latitude);
  number_child(st, "Longitude", s.longitude);
  number_child(st, "Elevation", s.elevation);
  text_child(st.append_child("Site"), "Name", s.name.empty() ? s.code : s.name);
  for (const InventoryChannel& c : s.channels) add_channel(st, inv, s, c);
}

}  // namespace

std::string station_xml_text(const Inventory& inv) {
  check_codes(inv);
  pugi::xml_document doc;
  // Added by hand because the declaration pugixml writes by itself for UTF-8 output names no
  // encoding.
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("FDSNStationXML");
  root.append_attribute("xmlns") = "http://www.fdsn.org/xml/station/1";
  root.append_attribute("schemaVersion") = "1.1";
  text_child(root, "Source", "velmo");
  text_child(root, "Module", "velmo export-records");
  text_child(root, "Created", iso8601(inv.created_us));
  pugi::xml_node net = root.append_child("Network");
  net.append_attribute("code") = inv.network.c_str();
  start_date(net, inv);
  text_child(net, "Description", "synthetic strong-motion records");
  for (const InventoryStation& s : inv.stations) add_station(net, inv, s);
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace velmo
