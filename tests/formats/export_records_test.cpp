// export_records: the files of each format, records.json, round trips back
// through import_record, and the exported miniSEED read by an independent reader.
#include "formats/export_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>

#include "formats/readers.h"
#include "formats/station_xml.h"
#include "formats/text_lines.h"
#include "formats/utc_time.h"
#include "tool/motion.h"
#include "tool/number_text.h"
#include "tests/formats/format_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

float sac_float(const std::string& s, int word) {
  float v;
  std::memcpy(&v, s.data() + 4 * (word - 1), 4);
  return v;
}

// Two records as velmo writes them, the first with a start time in its header.
std::string two_records() {
  ImportedRecord a;
  a.title = "SYNTHETIC SITE 1";
  a.IHEAD = {1, 2026, 12, 20, 1, 2, 3, 500, 100, 250};
  a.RHEAD[0] = 135.05;
  a.RHEAD[1] = 35.02;
  for (int k = 0; k < 500; ++k)
    a.samples.push_back(std::round(1e8 * 50.0 * std::sin(0.05 * k) * std::exp(-0.004 * k)) / 1e8);
  ImportedRecord b;
  b.title = "SYNTHETIC SITE 2";
  b.samples = {0.5, -321.25, 0.00000001, 7.0};
  return waveform_record_text(a) + waveform_record_text(b);
}

TEST(ExportRecords, FilesAndIndex) {
  TempDir dir;
  const std::string in = dir.write("out.dat", two_records());
  const std::string stations = dir.write("st.csv", "name,lon,lat\nAAA,135.5,35.5\nB2,136.0,36.0\n");
  ExportOptions o;
  o.stations = read_stations(stations);
  o.network = "VX";
  export_records(in, dir.file("x"), o);

  const nlohmann::json j = nlohmann::json::parse(slurp(dir.file("x/records.json")));
  ASSERT_EQ(j["records"].size(), 2u);
  const auto& r1 = j["records"][0];
  EXPECT_EQ(r1["station"], "AAA");
  EXPECT_EQ(r1["files"]["sac"], "VX.AAA..HNX.sac");
  EXPECT_EQ(r1["start_utc"], "2026-12-20T01:02:03.250Z");
  EXPECT_EQ(r1["samples"], 500);
  EXPECT_EQ(r1["units"], "cm/s2");
  EXPECT_DOUBLE_EQ(r1["interval_s"].get<double>(), 0.01);
  EXPECT_DOUBLE_EQ(r1["longitude"].get<double>(), 135.5);
  const auto& r2 = j["records"][1];
  EXPECT_EQ(r2["files"]["mseed"], "VX.B2..HNX.mseed");
  EXPECT_EQ(r2["start_utc"], "1970-01-01T00:00:00.000Z");  // no time in the header
  EXPECT_DOUBLE_EQ(r2["peak_cm_s2"].get<double>(), -321.25);
  EXPECT_DOUBLE_EQ(r2["peak_time_s"].get<double>(), 0.01);

  // CSV and AT2 of record 2.
  EXPECT_EQ(slurp(dir.file("x/VX.B2..HNX.csv")),
            "time_s,acceleration_cm_s2\n0.0000,0.5\n0.0100,-321.25\n0.0200,1e-08\n0.0300,7\n");
  const std::string at2 = slurp(dir.file("x/VX.B2..HNX.at2"));
  const RawRecord a = read_at2("at2", at2);
  ASSERT_EQ(a.samples.size(), 4u);
  EXPECT_DOUBLE_EQ(a.dt, 0.01);
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_NEAR(a.samples[k] * 980.665, (std::vector<double>{0.5, -321.25, 1e-8, 7.0})[k],
                5e-8 * 321.25);  // 8 significant digits
  EXPECT_EQ(at2.substr(0, at2.find("\n", at2.find("NPTS"))),
            "VELMO RECORD\nSYNTHETIC SITE 2, UNKNOWN DATE, VX.B2, HNX\n"
            "ACCELERATION TIME SERIES IN UNITS OF G\nNPTS=      4, DT=   .0100 SEC");
}

// What the headers say of a record, format by format: the orientation (stations.xml,
// SAC) from the station or the channel code, or left out; the AT2 header; Created; the
// first sample's time rounded to each format's resolution.
TEST(ExportRecords, HeadersTable) {
  TempDir dir;
  const std::string in = dir.write("out.dat", two_records());
  const std::string none = "none";
  const struct {
    const char* name;
    std::string channel;            // --channel
    std::optional<double> azimuth;  // the station's
    std::string code;               // the channel written
    std::string azimuth_xml, dip_xml, cmpaz, cmpinc;  // "none": left out / -12345
    std::string at2_component;
  } cases[] = {
      {"unknown", "", std::nullopt, "HNX", none, none, none, none, "HNX"},
      {"code_east", "HNE", std::nullopt, "HNE", "90", "0", "90", "90", "90"},
      {"code_north", "HNN", std::nullopt, "HNN", "0", "0", "0", "90", "0"},
      {"code_vertical", "HNZ", std::nullopt, "HNZ", "0", "-90", "0", "0", "UP"},
      {"code_says_nothing", "HN1", std::nullopt, "HN1", none, none, none, none, "HN1"},
      {"station_azimuth", "", 30.0, "HN1", "30", "0", "30", "90", "30"},
      {"station_wins_over_code", "HNE", 80.0, "HNE", "80", "0", "80", "90", "80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    ExportOptions o;
    o.formats = {"sac", "at2"};
    o.channel = c.channel;
    o.stations = read_stations(d.write("st.csv", "name,lon,lat\nA1,135.05,35.02\nA2,1,2\n"));
    o.stations[0].azimuth = c.azimuth;
    const std::vector<std::string> warnings = export_records(in, d.file("x"), o);
    // A code that says another orientation than the station's is told of.
    EXPECT_EQ(warnings, c.name == std::string("station_wins_over_code")
                            ? std::vector<std::string>{"record 1 (site A1): channel HNE says "
                                                       "azimuth 90, the station azimuth 80; the "
                                                       "station's is written"}
                            : std::vector<std::string>{});
    const std::string xml = slurp(d.file("x/stations.xml"));
    const std::size_t at = xml.find("<Channel code=\"" + c.code + "\"");
    ASSERT_NE(at, std::string::npos) << xml;
    const std::string channel = xml.substr(at, xml.find("</Channel>", at) - at);
    const auto element = [&](const std::string& tag) {
      const std::size_t b = channel.find("<" + tag + ">");
      if (b == std::string::npos) return none;
      const std::size_t from = b + tag.size() + 2;
      return channel.substr(from, channel.find('<', from) - from);
    };
    EXPECT_EQ(element("Azimuth"), c.azimuth_xml);
    EXPECT_EQ(element("Dip"), c.dip_xml);
    const std::string sac = slurp(d.file("x/XX.A1.." + c.code + ".sac"));
    const auto sac_value = [&](int w) {
      const float v = sac_float(sac, w);
      return v == -12345.0f ? none : shortest_text(v);
    };
    EXPECT_EQ(sac_value(58), c.cmpaz);
    EXPECT_EQ(sac_value(59), c.cmpinc);
    const std::string at2 = slurp(d.file("x/XX.A1.." + c.code + ".at2"));
    EXPECT_EQ(at2.substr(0, at2.find("\n", at2.find("NPTS"))),
              "VELMO RECORD\nSYNTHETIC SITE 1, 2026-12-20, XX.A1, " + c.at2_component +
                  "\nACCELERATION TIME SERIES IN UNITS OF G\nNPTS=    500, DT=   .0100 SEC");
  }
}

// Created: the run's time, SOURCE_DATE_EPOCH over it, else the input's time; one export
// of a file gives one document.
TEST(ExportRecords, CreatedIsTheRunsTime) {
  TempDir dir;
  const std::string in = dir.write("out.dat", two_records());
  const auto created = [&](const ExportOptions& o) {
    TempDir d;
    export_records(in, d.file("x"), o);
    const std::string xml = slurp(d.file("x/stations.xml"));
    const std::size_t b = xml.find("<Created>") + 9;
    return xml.substr(b, xml.find('<', b) - b);
  };
  const char* outer = std::getenv("SOURCE_DATE_EPOCH");  // as a package build may set it
  const std::string kept = outer ? outer : "";
  ::unsetenv("SOURCE_DATE_EPOCH");
  ExportOptions o;
  o.formats = {"csv"};
  const std::string plain = created(o);
  EXPECT_EQ(created(o), plain);  // the same bytes again
  EXPECT_NE(plain, "2026-12-20T01:02:03.250Z");  // not the first sample's time
  o.created_us = *parse_iso8601("2027-01-03T04:05:06.789Z");
  EXPECT_EQ(created(o), "2027-01-03T04:05:06.789Z");
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  EXPECT_EQ(created(o), "2023-11-14T22:13:20.000Z");
  ::setenv("SOURCE_DATE_EPOCH", "soon", 1);
  EXPECT_THROW(created(o), FormatError);
  ::unsetenv("SOURCE_DATE_EPOCH");
  if (outer) ::setenv("SOURCE_DATE_EPOCH", kept.c_str(), 1);
}

// A first sample's time finer than a format holds is rounded to it: 0.1 ms in miniSEED,
// 1 ms in records.json; SAC keeps it (the reference to the millisecond, B the rest).
TEST(ExportRecords, SubMillisecondStartRounded) {
  TempDir dir;
  const std::string in = dir.write("out.dat", two_records());
  const struct {
    const char* start;
    const char* mseed;  // the first sample's time read back, µs
    const char* json;
  } cases[] = {
      {"2027-01-02T03:04:55.1237Z", "2027-01-02T03:04:55.123700Z", "2027-01-02T03:04:55.124Z"},
      {"2027-01-02T03:04:55.12376Z", "2027-01-02T03:04:55.123800Z", "2027-01-02T03:04:55.124Z"},
      {"2027-01-02T03:04:55.99996Z", "2027-01-02T03:04:56.000000Z", "2027-01-02T03:04:56.000Z"},
      {"2027-01-02T03:04:55.1234Z", "2027-01-02T03:04:55.123400Z", "2027-01-02T03:04:55.123Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    TempDir d;
    ExportOptions o;
    o.formats = {"mseed", "sac"};
    o.start = c.start;
    export_records(in, d.file("x"), o);
    const std::string m = d.file("x/XX.S001..HNX.mseed");
    EXPECT_EQ(iso8601_us(*read_mseed(m, slurp(m), "").start_us), c.mseed);
    const nlohmann::json j = nlohmann::json::parse(slurp(d.file("x/records.json")));
    EXPECT_EQ(j["records"][0]["start_utc"], c.json);
    const std::string sac = d.file("x/XX.S001..HNX.sac");
    EXPECT_EQ(iso8601_us(*read_sac(sac, slurp(sac)).start_us), iso8601_us(*parse_iso8601(c.start)));
  }
}

// export → import: miniSEED FLOAT64 identical, SAC within float32 rounding, and
// the start time and coordinates back where they were.
TEST(ExportRecords, RoundTripsThroughImport) {
  TempDir dir;
  const std::string records = two_records();
  const std::string in = dir.write("out.dat", records);
  ExportOptions o;
  o.formats = {"sac", "mseed"};
  export_records(in, dir.file("x"), o);
  ImportOptions velmo_format;
  velmo_format.format = "velmo";
  const ImportedRecord original = import_record(in, velmo_format);

  ImportOptions units;
  units.units = "cm/s2";
  const ImportedRecord m = import_record(dir.file("x/XX.S001..HNX.mseed"), units);
  EXPECT_EQ(m.samples, original.samples);
  const IntHeader ihead = {1, 2026, 12, 20, 1, 2, 3, 500, 100, 250};
  EXPECT_EQ(m.IHEAD, ihead);

  const ImportedRecord s =
      import_record(dir.file("x/XX.S001..HNX.sac"), {});  // KUSER0 gives the unit
  ASSERT_EQ(s.samples.size(), original.samples.size());
  for (std::size_t k = 0; k < s.samples.size(); ++k)
    EXPECT_EQ(s.samples[k], static_cast<double>(static_cast<float>(original.samples[k])));
  EXPECT_EQ(s.IHEAD, ihead);
  EXPECT_FLOAT_EQ(static_cast<float>(s.RHEAD[0]), 135.05f);
  EXPECT_FLOAT_EQ(static_cast<float>(s.RHEAD[1]), 35.02f);
}

// Debian's mseed2sac, where installed, reads the exported miniSEED on its own.
TEST(ExportRecords, IndependentReader) {
  if (std::system("command -v mseed2sac >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mseed2sac";
  TempDir dir;
  const std::string in = dir.write("out.dat", two_records());
  ExportOptions o;
  o.formats = {"mseed"};
  o.network = "VX";
  o.start = "2027-01-02T03:04:05.678Z";
  export_records(in, dir.file("x"), o);
  const std::string cmd =
      "cd '" + dir.file("x") + "' && mseed2sac VX.S002..HNX.mseed >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string sac;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("x")))
    if (e.path().extension() == ".SAC") sac = e.path().string();
  ASSERT_FALSE(sac.empty());
  const RawRecord r = read_sac(sac, slurp(sac));
  EXPECT_EQ(r.network, "VX");
  EXPECT_EQ(r.station, "S002");
  EXPECT_EQ(r.channel, "HNX");
  EXPECT_FLOAT_EQ(static_cast<float>(r.dt), 0.01f);
  EXPECT_EQ(*r.start_us, *parse_iso8601("2027-01-02T03:04:05.678Z"));
  EXPECT_EQ(r.samples, (std::vector<double>{0.5, -321.25, static_cast<float>(1e-8), 7.0}));
}

TEST(ExportRecords, RefusesAndWritesNothing) {
  TempDir dir;
  const std::string in = dir.write("out.dat", two_records());
  const auto opts = [](std::vector<std::string> formats, std::string network, std::string channel,
                       std::string start, std::string quantity = "acceleration") {
    ExportOptions o;
    o.formats = std::move(formats);
    o.network = std::move(network);
    o.channel = std::move(channel);
    o.start = std::move(start);
    o.quantity = std::move(quantity);
    return o;
  };
  const struct {
    std::string stations;
    ExportOptions o;
    std::string input, fragment;
  } bad[] = {
      {"", opts({"wav"}, "", "", ""), in, "--format: expected one of sac, mseed, at2, csv"},
      {"", opts({}, "../..", "", ""), in, "--network: network code"},
      {"", opts({}, "", "H/X", ""), in, "--channel: channel code"},
      {"", opts({}, "", "HNN,HNE,HNZ", ""), in, "--channel: 3 codes for 2 records"},
      {"", opts({}, "", "", "", "jerk"), in, "--quantity: expected one of acceleration"},
      // The two components of one station under one channel: one identifier for two.
      {"name,lon,lat\nAB,1,2\nAB,1,2\n", opts({"sac"}, "", "", ""), in,
       "record 1 (site AB) and record 2 (site AB) would both be"},
      // A site name that is no station code, without a station code: refused, never cut.
      {"name,lon,lat\nAOM001_h1,1,2\nAB,1,2\n", opts({"sac"}, "", "", ""), in,
       "record 1 (site AOM001_h1): station code"},
      {"name,station,lon,lat\nAOM001,TOOLONG,1,2\nAB,,1,2\n", opts({"sac"}, "", "", ""), in,
       "record 1 (site AOM001): station code \"TOOLONG\""},
      {"", opts({}, "", "", "yesterday"), in, "--start: expected an ISO-8601 UTC time"},
      {"name,lon,lat\nONE,1,2\n", {}, in, "--stations: 1 stations for 2 records"},
      {"", {}, dir.write("cut.dat", two_records().substr(0, 300)), "cut.dat:"},
      {"", {}, dir.write("tail.dat", two_records() + "junk\n"), "tail.dat:"},
  };
  for (const auto& b : bad) {
    ExportOptions o = b.o;
    if (!b.stations.empty()) {
      const auto stations = read_stations(dir.write("st.csv", b.stations));
      o.stations = stations;
    }
    try {
      export_records(b.input, dir.file("none"), o);
      ADD_FAILURE() << "accepted: " << b.fragment;
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(b.fragment), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
  }
  try {
    read_stations(dir.write("st.csv", "name,lon,lat\n../evil,1,2\n"));
    ADD_FAILURE() << "a station name with a path accepted";
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("st.csv:2: expected a station name"), std::string::npos);
  }
  // A value with a line break (quoted in the table) is shown on the message's one line.
  for (const auto& [table, shown] :
       {std::pair<const char*, const char*>{"name,lon,lat\n\"A\nB\",1,2\n", "found \"A\\nB\""},
        {"name,lon,lat\nA,\"1\r\nE\",2\n", "found \"1\\r\\nE\""}}) {
    try {
      read_stations(dir.write("st.csv", table));
      ADD_FAILURE() << "accepted: " << table;
    } catch (const FormatError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
      EXPECT_NE(what.find("st.csv:2: "), std::string::npos) << what;
      EXPECT_NE(what.find(shown), std::string::npos) << what;
    }
  }
}

// One channel code per component: the two components of one station get two files.
TEST(ExportRecords, ChannelsPerComponentKeepTheComponentsApart) {
  TempDir dir;
  const std::string in = dir.write("out.dat", two_records());
  ExportOptions o;
  o.formats = {"mseed"};
  o.stations = read_stations(dir.write("st.csv", "AB,1,2\nAB,1,2\n"));
  o.channel = "HNN,HNE";
  export_records(in, dir.file("d"), o);
  const RawRecord n = read_mseed(dir.file("d/XX.AB..HNN.mseed"), slurp(dir.file("d/XX.AB..HNN.mseed")), "");
  const RawRecord e = read_mseed(dir.file("d/XX.AB..HNE.mseed"), slurp(dir.file("d/XX.AB..HNE.mseed")), "");
  EXPECT_EQ(n.channel, "HNN");
  EXPECT_EQ(e.channel, "HNE");
  EXPECT_NE(n.samples, e.samples);
}

// A second export into the same folder replaces the files of the first; a file of the
// user's there, under a name the export would write, is refused before anything is written.
TEST(ExportRecords, ReplacesOnlyItsOwnEarlierFiles) {
  TempDir dir;
  const std::string in = dir.write("out.dat", two_records());
  ExportOptions csv;
  csv.formats = {"csv"};
  export_records(in, dir.file("x"), csv);
  ExportOptions both;
  both.formats = {"csv", "sac"};
  export_records(in, dir.file("x"), both);  // records.json and the CSV files are its own
  EXPECT_TRUE(std::filesystem::exists(dir.file("x/XX.S001..HNX.sac")));

  const struct {
    const char* name;  // a file of the user's put into the folder first
    std::vector<std::string> formats;
  } cases[] = {{"records.json", {"csv"}}, {"XX.S002..HNX.at2", {"at2"}}};
  for (const auto& c : cases) {
    TempDir d;
    std::filesystem::create_directory(d.file("y"));
    const std::string mine = d.write(std::string("y/") + c.name, "mine\n");
    ExportOptions o;
    o.formats = c.formats;
    try {
      export_records(in, d.file("y"), o);
      ADD_FAILURE() << "replaced " << c.name;
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find("exists and was not written by an earlier export"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(slurp(mine), "mine\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.file("y")), {}), 1);
  }
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

using namespace velmo::test;

std::int32_t sac_int(const std::string& s, int word) {
  std::int32_t v;
  std::memcpy(&v, s.data() + 4 * (word - 1), 4);
  return v;
}

// Two components of one site: distinct identifiers and orientations in SAC, miniSEED and
// stations.xml, the event in the SAC headers; an independent reader keeps them apart.
TEST(ExportRecords, TwoComponentsOfOneSiteReadBack) {
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "offsets read LE";
  TempDir dir;
  const std::string in = dir.write("out.dat", two_records());
  ExportOptions o;
  o.formats = {"sac", "mseed"};
  o.stations =
      read_stations(dir.write("st.csv",
                              "Name;Station;Lon;Lat;Elev;Azimuth\nAOM001;AOM01;135.05;35.02;12;0\n"
                              "AOM001;AOM01;135.05;35.02;12;90\n"));
  o.start_us = *parse_iso8601("2027-01-01T00:00:00Z");
  o.event.origin_us = *o.start_us + 12'500'000;
  o.event.latitude = 35.0;
  o.event.longitude = 135.1;
  o.event.depth_km = 12.0;
  o.event.magnitude_mw = 6.5;
  EXPECT_TRUE(export_records(in, dir.file("x"), o).empty());

  const std::string e = slurp(dir.file("x/XX.AOM01..HNE.sac"));
  const RawRecord sac = read_sac("e.sac", e);
  EXPECT_EQ(sac.station, "AOM01");
  EXPECT_EQ(sac.channel, "HNE");
  EXPECT_EQ(sac_float(e, 8), 0.0f);     // O: the origin is the reference
  EXPECT_EQ(sac_float(e, 6), -12.5f);   // B: the first sample 12.5 s before it
  EXPECT_EQ(sac_float(e, 36), 35.0f);  // EVLA
  EXPECT_EQ(sac_float(e, 39), 12.0f);  // EVDP
  EXPECT_EQ(sac_float(e, 40), 6.5f);   // MAG
  EXPECT_EQ(sac_float(e, 34), 12.0f);  // STEL
  EXPECT_EQ(sac_float(e, 58), 90.0f);  // CMPAZ
  EXPECT_EQ(sac_float(e, 59), 90.0f);  // CMPINC
  EXPECT_EQ(sac_float(slurp(dir.file("x/XX.AOM01..HNN.sac")), 58), 0.0f);
  EXPECT_EQ(sac_int(e, 96), 55);  // IMAGTYP: IMW
  EXPECT_EQ(sac_int(e, 109), 1);  // LCALDA

  const std::string xml = slurp(dir.file("x/stations.xml"));
  for (const auto& [cha, az] : {std::pair<std::string, double>{"HNN", 0.0}, {"HNE", 90.0}}) {
    const std::string f = dir.file("x/XX.AOM01.." + cha + ".mseed");
    const RawRecord m = read_mseed(f, slurp(f), "");
    EXPECT_EQ(m.network + "." + m.station + "." + m.location + "." + m.channel, "XX.AOM01.." + cha);
    EXPECT_EQ(m.start_us, o.start_us);
    const ChannelResponse c =
        find_channel("stations.xml", xml, "XX", "AOM01", "", cha, *o.start_us);
    EXPECT_EQ(c.azimuth, az);
    EXPECT_EQ(c.dip, 0.0);
    EXPECT_EQ(c.latitude, 35.02);
    EXPECT_EQ(c.elevation, 12.0);
    EXPECT_EQ(c.output_unit, "CM/S**2");
  }
  if (std::system("command -v mseed2sac >/dev/null 2>&1") != 0) return;
  const std::string cmd = "cd '" + dir.file("x") +
                          "' && mkdir ind && cd ind && mseed2sac ../XX.AOM01..HNN.mseed "
                          "../XX.AOM01..HNE.mseed >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<std::string> names;
  for (const auto& f : std::filesystem::directory_iterator(dir.file("x/ind")))
    names.push_back(f.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].rfind("XX.AOM01..HNE.", 0), 0u) << names[0];
  EXPECT_EQ(names[1].rfind("XX.AOM01..HNN.", 0), 0u) << names[1];
}

// Exports of several formats into one directory accumulate; one of the same format
// replaces its own files, with the quantity it asks for.
TEST(ExportRecords, ExportsOfSeveralFormatsAccumulate) {
  TempDir dir;
  const std::string in = dir.write("out.dat", two_records());
  const auto run = [&](const char* format, const char* quantity) {
    ExportOptions o;
    o.formats = {format};
    o.quantity = quantity;
    export_records(in, dir.file("d"), o);
    return nlohmann::json::parse(slurp(dir.file("d/records.json")));
  };
  run("sac", "acceleration");
  run("mseed", "acceleration");
  nlohmann::json j = run("sac", "velocity");  // refused before: sac files not listed
  EXPECT_EQ(j["exports"]["mseed"]["files"][0], "XX.S001..HNX.mseed");
  EXPECT_EQ(j["exports"]["mseed"]["units"], "cm/s2");
  EXPECT_EQ(j["exports"]["sac"]["units"], "cm/s");
  EXPECT_EQ(j["records"][1]["files"]["mseed"], "XX.S002..HNX.mseed");
  EXPECT_EQ(j["records"][1]["files"]["sac"], "XX.S002..HNX.sac");
  const RawRecord v = read_sac("v", slurp(dir.file("d/XX.S001..HNX.sac")));
  EXPECT_EQ(v.unit, "");  // "cm/s" is no acceleration unit the reader takes
  EXPECT_EQ(slurp(dir.file("d/XX.S001..HNX.sac")).substr(576, 8), "cm/s    ");
  // The velocity the report integrates, as float32.
  std::vector<double> vel, disp;
  const std::vector<double> acc =
      read_mseed("m", slurp(dir.file("d/XX.S001..HNX.mseed")), "").samples;
  integrate_motion(acc, 0.01, vel, disp);
  ASSERT_EQ(v.samples.size(), vel.size());
  for (std::size_t k = 0; k < vel.size(); k += 97)
    EXPECT_EQ(v.samples[k], static_cast<float>(vel[k]));
  // Another station list: the sac files of the old names are removed, the mseed ones kept.
  ExportOptions o;
  o.formats = {"sac"};
  o.stations = read_stations(dir.write("st.csv", "name\nA1\nA2\n"));
  export_records(in, dir.file("d"), o);
  EXPECT_FALSE(std::filesystem::exists(dir.file("d/XX.S001..HNX.sac")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("d/XX.A1..HNX.sac")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("d/XX.S001..HNX.mseed")));
  run("mseed", "acceleration");  // the listing still knows its own mseed files
}

// The station table's place against the record header's (record 1 at 135.05, 35.02).
TEST(ExportRecords, StationPlaceFromTheRecordHeader) {
  TempDir dir;
  const std::string in = dir.write("out.dat", two_records());
  const struct {
    const char* table;
    double lon, lat;      // of record 1 in records.json
    const char* warning;  // "" for none
  } cases[] = {
      {"name,lon,lat\nA1,,\nA2,,\n", 135.05, 35.02, ""},
      {"name\nA1\nA2\n", 135.05, 35.02, ""},
      {"name,lon,lat\nA1,135.055,35.02\nA2,1,2\n", 135.055, 35.02, ""},  // 0.5 km
      {"name,lon,lat\nA1,135.05,35.08\nA2,1,2\n", 135.05, 35.08,
       "station A1: the given place is 6.7 km from its record header's (135.05, 35.02)"},
  };
  for (const auto& c : cases) {
    TempDir d;
    ExportOptions o;
    o.formats = {"csv"};
    o.stations = read_stations(d.write("st.csv", c.table));
    const std::vector<std::string> w = export_records(in, d.file("x"), o);
    const nlohmann::json j = nlohmann::json::parse(slurp(d.file("x/records.json")));
    EXPECT_DOUBLE_EQ(j["records"][0]["longitude"].get<double>(), c.lon) << c.table;
    EXPECT_DOUBLE_EQ(j["records"][0]["latitude"].get<double>(), c.lat) << c.table;
    EXPECT_EQ(w.empty() ? "" : w.front(), c.warning) << c.table;
  }
}

}  // namespace
}  // namespace velmo
