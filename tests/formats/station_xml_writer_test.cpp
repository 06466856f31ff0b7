// A StationXML written for two sites (a pair of horizontals, a vertical) read back
// through the project's StationXML reader, value by value; the refusals.
#include "formats/station_xml_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/import_record.h"
#include "formats/station_xml.h"
#include "formats/units.h"
#include "formats/utc_time.h"

namespace velmo {
namespace {

constexpr std::int64_t kStart = 1516791088000000;  // 2018-01-24T10:51:28Z

// The stations cover the cases the writer must tell apart: a name and none, an empty location and
// "00", samples in cm/s2 and in m/s2, an orientation given and one unknown. Each call builds a new
// inventory, so a test may alter its own.
Inventory two_sites() {
  Inventory inv;
  inv.network = "XX";
  inv.start_us = kStart;
  // One hour in microseconds after the start, which is why the Created element must read 11:51:28.
  inv.created_us = kStart + 3600000000;
  inv.stations = {
      {"AOM01",
       "Aomori 1 (Ōma)",
       41.5270,
       140.9111,
       23.5,
       {{"", "HNN", 0.0, 0.0, 100.0, "cm/s2"}, {"", "HNE", 90.0, 0.0, 100.0, "cm/s2"}}},
      {"S2", "", -33.0478, -71.6131, 1250.0, {{"00", "HNZ", 0.0, -90.0, 100.0, "m/s2"}}},
      // Orientation unknown: neither Azimuth nor Dip.
      {"S3", "", 1.5, 2.5, 0.0, {{"", "HNX", std::nullopt, std::nullopt, 100.0, "cm/s2"}}},
  };
  return inv;
}

TEST(StationXmlWriter, EveryValueReadsBackThroughTheReader) {
  const Inventory inv = two_sites();
  const std::string xml = station_xml_text(inv);
  EXPECT_NE(xml.find("<FDSNStationXML xmlns=\"http://www.fdsn.org/xml/station/1\" "
                     "schemaVersion=\"1.1\">"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<Created>2018-01-24T11:51:28.000Z</Created>"), std::string::npos);
  EXPECT_NE(xml.find("<Name>Aomori 1 (Ōma)</Name>"), std::string::npos);
  EXPECT_NE(xml.find("<Name>S2</Name>"), std::string::npos);  // no name: the code
  // The text is cut from the HNX channel to its own end tag, since the other channels do have an
  // Azimuth and a Dip. If the channel were absent, substr would throw and the test would fail.
  const std::string s3 = xml.substr(xml.find("<Channel code=\"HNX\""));
  EXPECT_EQ(s3.substr(0, s3.find("</Channel>")).find("<Azimuth>"), std::string::npos) << s3;
  EXPECT_EQ(s3.substr(0, s3.find("</Channel>")).find("<Dip>"), std::string::npos) << s3;
  for (const InventoryStation& s : inv.stations)
    for (const InventoryChannel& c : s.channels) {
      SCOPED_TRACE(s.code + "." + c.code);
      const ChannelResponse r =
          find_channel("stations.xml", xml, "XX", s.code, c.location, c.code, kStart);
      // The comparisons are exact, so the writer must print enough digits for each double to read
      // back unchanged.
      EXPECT_EQ(r.latitude, s.latitude);
      EXPECT_EQ(r.longitude, s.longitude);
      EXPECT_EQ(r.elevation, s.elevation);
      // Both sides may be empty: for S3 the reader must give no azimuth and no dip, and a zero in
      // their place would fail.
      EXPECT_EQ(r.azimuth, c.azimuth);
      EXPECT_EQ(r.dip, c.dip);
      EXPECT_EQ(r.sample_rate, c.sample_rate);
      EXPECT_EQ(r.frequency, 1.0);
      EXPECT_EQ(r.input_unit, "M/S**2");
      EXPECT_EQ(r.output_unit, c.unit == "cm/s2" ? "CM/S**2" : "M/S**2");
      ASSERT_TRUE(r.sensitivity);
      // The sensitivity is the number of sample units in one m/s², the input unit: 100 for samples
      // in cm/s2, 1 for samples in m/s2.
      EXPECT_EQ(*r.sensitivity, c.unit == "cm/s2" ? 100.0 : 1.0);
      // The importer's reading of the sensitivity: a sample unit is that many cm/s².
      EXPECT_EQ(counts_factor(*r.sensitivity, r.input_unit), c.unit == "cm/s2" ? 1.0 : 100.0);
    }
  // Valid from the start on, not before.
  EXPECT_THROW(find_channel("stations.xml", xml, "XX", "AOM01", "", "HNN", kStart - 1),
               FormatError);
}

// Each case spoils one value of a valid inventory and expects the whole message. Bad station and
// network codes are reported under "StationXML:", a bad channel code or unit under the channel's
// full identifier.
TEST(StationXmlWriter, BadCodesClashesAndUnitsAreRefused) {
  struct Case {
    const char* name;
    // A plain function pointer suffices because the lambdas in the table capture nothing.
    void (*change)(Inventory&);
    std::string message;
  };
  // Stations and channels are numbered from 1 in the clash messages. Two stations with equal codes
  // are refused even though their channels differ: renaming S2 to AOM01 leaves its 00.HNZ distinct
  // from the first station's HNN and HNE.
  const std::vector<Case> cases = {
      {"station of 6", [](Inventory& i) { i.stations[0].code = "AOM001"; },
       "StationXML: station code \"AOM001\": expected 1 to 5 letters or digits, found 6 "
       "characters"},
      {"network of 3", [](Inventory& i) { i.network = "XYZ"; },
       "StationXML: network code \"XYZ\": expected 1 to 2 letters or digits, found 3 characters"},
      {"channel with _", [](Inventory& i) { i.stations[1].channels[0].code = "HN_"; },
       "XX.S2.00.HN_: channel code \"HN_\": expected 3 letters or digits, found \"_\""},
      {"two equal channels", [](Inventory& i) { i.stations[0].channels[1].code = "HNN"; },
       "channel 1 of station 1 and channel 2 of station 1 would both be XX.AOM01..HNN; give "
       "them distinct station, location or channel codes"},
      {"two equal stations", [](Inventory& i) { i.stations[1].code = "AOM01"; },
       "station 1 and station 2 would both be XX.AOM01; give them distinct station, location "
       "or channel codes"},
      {"unit", [](Inventory& i) { i.stations[0].channels[0].unit = "g"; },
       "XX.AOM01..HNN: expected the unit cm/s2, m/s2, cm/s or cm, found \"g\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inventory inv = two_sites();
    c.change(inv);
    try {
      station_xml_text(inv);
      // ADD_FAILURE records the failure and goes on; FAIL would leave the function and skip the
      // remaining cases.
      ADD_FAILURE() << "taken";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace velmo
