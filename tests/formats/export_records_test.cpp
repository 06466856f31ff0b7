// export_records: the files of each format, records.json, round trips back
// through import_record, and the exported miniSEED read by an independent reader.
#include "formats/export_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>

#include "formats/readers.h"
#include "formats/text_lines.h"
#include "formats/utc_time.h"
#include "tests/formats/format_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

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
  const std::string stations =
      dir.write("st.csv", "name,lon,lat\nAAA,135.5,35.5\nB-2,136.0,36.0\n");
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
  EXPECT_EQ(r2["files"]["mseed"], "VX.B-2..HNX.mseed");
  EXPECT_EQ(r2["start_utc"], "1970-01-01T00:00:00.000Z");  // no time in the header
  EXPECT_DOUBLE_EQ(r2["peak_cm_s2"].get<double>(), -321.25);
  EXPECT_DOUBLE_EQ(r2["peak_time_s"].get<double>(), 0.01);

  // CSV and AT2 of record 2.
  EXPECT_EQ(slurp(dir.file("x/VX.B-2..HNX.csv")),
            "time_s,acceleration_cm_s2\n0.0000,0.5\n0.0100,-321.25\n0.0200,1e-08\n0.0300,7\n");
  const std::string at2 = slurp(dir.file("x/VX.B-2..HNX.at2"));
  const RawRecord a = read_at2("at2", at2);
  ASSERT_EQ(a.samples.size(), 4u);
  EXPECT_DOUBLE_EQ(a.dt, 0.01);
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_NEAR(a.samples[k] * 980.665, (std::vector<double>{0.5, -321.25, 1e-8, 7.0})[k],
                5e-8 * 321.25);  // 8 significant digits
  EXPECT_NE(
      at2.find("\nACCELERATION TIME HISTORY IN UNITS OF G\nNPTS=       4, DT=   0.01000 SEC\n"),
      std::string::npos);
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
  const struct {
    std::string stations;
    ExportOptions o;
    std::string input, fragment;
  } bad[] = {
      {"", {{"wav"}, {}, "", "HNX", ""}, in, "--format: expected one of sac, mseed, at2, csv"},
      {"", {{}, {}, "../..", "HNX", ""}, in, "--network: expected a code"},
      {"", {{}, {}, "", "H/X", ""}, in, "--channel: expected codes of 1-3 letters or digits"},
      {"", {{}, {}, "", "HNN,HNE,HNZ", ""}, in, "--channel: 3 codes for 2 records"},
      // The two components of one station under one channel: one file name for two.
      {"name,lon,lat\nAB,1,2\nAB,1,2\n", {{"sac"}, {}, "", "HNX", ""}, in,
       "records 1 and 2 would both be written as XX.AB..HNX.sac"},
      {"", {{}, {}, "", "HNX", "yesterday"}, in, "--start: expected an ISO-8601 UTC time"},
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
