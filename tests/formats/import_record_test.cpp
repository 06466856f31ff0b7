// import_record: units to cm/s², the inventory, --start, the length limit, the
// header positions, the title, and the fixed-column text of a record.
#include "formats/import_record.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "formats/mseed_file.h"
#include "formats/sac_file.h"
#include "tests/formats/format_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

// Two epochs of one channel that differ in sensitivity and input unit, so a wrong choice of epoch
// shows in the factor. The first has coordinates of its own that differ from the station's; the
// second has none. HNZ is the one channel here, which lets a request for HNN fail below.
const char* kInventory = R"(<?xml version="1.0" encoding="UTF-8"?>
<FDSNStationXML xmlns="http://www.fdsn.org/xml/station/1" schemaVersion="1.1">
 <Network code="XX">
  <Station code="TST">
   <Latitude>47.5</Latitude><Longitude>-122.25</Longitude><Elevation>30</Elevation>
   <Channel code="HNZ" locationCode="" startDate="2000-01-01T00:00:00" endDate="2010-01-01T00:00:00">
    <Latitude>47.55</Latitude><Longitude>-122.26</Longitude><Elevation>31</Elevation>
    <Response><InstrumentSensitivity><Value>200000</Value><Frequency>1</Frequency>
     <InputUnits><Name>M/S**2</Name></InputUnits></InstrumentSensitivity></Response>
   </Channel>
   <Channel code="HNZ" locationCode="" startDate="2010-01-01T00:00:00">
    <Response><InstrumentSensitivity><Value>400</Value><Frequency>1</Frequency>
     <InputUnits><Name>CM/S**2</Name></InputUnits></InstrumentSensitivity></Response>
   </Channel>
  </Station>
 </Network>
</FDSNStationXML>
)";

// Microseconds since 1970. The first instant falls in the epoch from 2000 to 2010, the second in
// the open-ended one from 2010.
constexpr std::int64_t k2005 = 1104537600000000;  // 2005-01-01T00:00:00Z
constexpr std::int64_t k2020 = 1577836800000000;  // 2020-01-01T00:00:00Z

// One file and the factor it must get. Empty units leave the unit to the file or the inventory;
// with inventory set, kInventory is written out and passed along.
struct UnitCase {
  std::string name, file, content, units;
  bool inventory;
  double factor;  // cm/s² per value of the file
  // Stays 0 where the samples are already in cm/s² and pass unscaled; otherwise it equals factor.
  double rhead5;  // what RHEAD(5) records
};

class Units : public ::testing::TestWithParam<UnitCase> {};

TEST_P(Units, EverySampleInCmPerS2) {
  const UnitCase& c = GetParam();
  TempDir dir;
  ImportOptions o;
  o.units = c.units;
  if (c.inventory) o.inventory = dir.write("inv.xml", kInventory);
  // Needed by the columns files, which are bare values with no interval. It is the grid's interval
  // too, so sample k of the result is value k of the file.
  o.dt = 0.01;
  const ImportedRecord r = import_record(dir.write(c.file, c.content), o);
  const std::vector<double> v = {1.0, -2.0, 3.0};
  // Stops the test before the loop would index past the end of a shorter result.
  ASSERT_GE(r.samples.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(r.samples[k], v[k] * c.factor) << k;
  EXPECT_DOUBLE_EQ(r.RHEAD[4], c.rhead5);
}

// The values 1, -2, 3 run through each format and unit. In g, -2 becomes -1961.33 cm/s². As counts
// of the first epoch it becomes -2 * 100 / 200000 = -0.001, and as counts of the second -2 / 400 =
// -0.005.
std::vector<UnitCase> unit_cases() {
  const std::vector<double> v = {1.0, -2.0, 3.0};
  return {
      {"at2_g", "a.at2", at2(v, 0.01), "", false, 980.665, 980.665},
      {"esm_m_per_s2", "a.esm", esm(v, 0.01, "m/s^2"), "", false, 100.0, 100.0},
      {"esm_g", "a.esm", esm(v, 0.01, "g"), "", false, 980.665, 980.665},
      {"cosmos_cm_per_s2_as_is", "a.v2", cosmos(v), "", false, 1.0, 0.0},
      {"cosmos_g", "a.v2", cosmos(v, 10.0, "acceleration", 2), "", false, 980.665, 980.665},
      {"columns_gal", "a.txt", "1\n-2\n3\n", "gal", false, 1.0, 0.0},
      {"columns_m_per_s2", "a.txt", "1\n-2\n3\n", "m/s2", false, 100.0, 100.0},
      {"columns_override_g", "a.txt", "1\n-2\n3\n", "g", false, 980.665, 980.665},
      {"mseed_float_m_per_s2", "a.mseed", mseed_file({"XX", "TST", "", "HNZ", k2005, 100.0}, v),
       "m/s2", false, 100.0, 100.0},
      // Counts: 2e5 counts per m/s² before 2010, 400 counts per cm/s² after.
      {"mseed_counts_first_epoch", "a.mseed",
       mseed_file({"XX", "TST", "", "HNZ", k2005, 100.0, true}, v), "", true, 100.0 / 200000.0,
       100.0 / 200000.0},
      {"mseed_counts_second_epoch", "a.mseed",
       mseed_file({"XX", "TST", "", "HNZ", k2020, 100.0, true}, v), "", true, 1.0 / 400.0,
       1.0 / 400.0},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, Units, ::testing::ValuesIn(unit_cases()),
                         [](const auto& info) { return info.param.name; });

// The first step alone: the samples in cm/s² on the file's own sampling (0.005 s, not
// the grid's 0.01 s), --start dropped; the second brings them onto the grid as
// import_record does.
TEST(ImportRecord, SourceRecordOnItsOwnSampling) {
  TempDir dir;
  std::vector<double> g;
  // A slow sine, about 126 samples to a period, 2 s long in all.
  for (int k = 0; k < 400; ++k) g.push_back(0.001 * std::sin(0.05 * k));
  const std::string file = dir.write("a.at2", at2(g, 0.005));
  ImportOptions o;
  o.start = 0.5;  // 100 samples
  const SourceRecord source = read_source_record(file, o);
  EXPECT_EQ(source.format, "at2");
  EXPECT_EQ(source.skipped, 100u);
  EXPECT_DOUBLE_EQ(source.raw.dt, 0.005);
  EXPECT_DOUBLE_EQ(source.applied, 980.665);
  ASSERT_EQ(source.raw.samples.size(), 300u);
  // Sample k must be g[k + 100]: the dropped start shifts the index and leaves no gap or padding.
  for (std::size_t k = 0; k < 300; ++k)
    EXPECT_NEAR(source.raw.samples[k], g[k + 100] * 980.665, 1e-6) << k;  // as the text holds g
  // The same options go in again with start still 0.5, although source has already lost its first
  // 100 samples; the start must not be taken off twice.
  const ImportedRecord on_grid = import_source_record(file, o, source);
  const ImportedRecord imported = import_record(file, o);
  EXPECT_EQ(on_grid.samples, imported.samples);
  // 300 samples at 0.005 s last 1.5 s, which is 150 at 0.01 s. A start dropped twice would leave
  // 100.
  EXPECT_EQ(on_grid.samples.size(), 150u);
  EXPECT_EQ(on_grid.title, imported.title);
  EXPECT_EQ(on_grid.RHEAD, imported.RHEAD);
}

// K-NET counts: scaled by the file's factor, the mean removed.
TEST(ImportRecord, KnetScaleAndMean) {
  TempDir dir;
  std::vector<long> counts;
  for (long k = 0; k < 100; ++k) counts.push_back(13000 + k);  // mean 13049.5
  const ImportedRecord r = import_record(dir.write("k.NS", knet(counts, 100, 1)), {});
  // The factor of the K-NET header, in cm/s² per count, about 0.000634. The first count is 49.5
  // below the mean, so it becomes about -0.0314 cm/s².
  const double s = 3920.0 / 6182761.0;
  ASSERT_EQ(r.samples.size(), 100u);
  EXPECT_NEAR(r.samples[0], -49.5 * s, 1e-12);
  EXPECT_NEAR(r.samples[99], 49.5 * s, 1e-12);
  // The factor is recorded, but the removed mean is not part of it.
  EXPECT_DOUBLE_EQ(r.RHEAD[4], s);
  EXPECT_DOUBLE_EQ(r.RHEAD[3], 0.01);
  EXPECT_EQ(r.IHEAD[8], 100);
}

TEST(ImportRecord, RefusesWhatItCannotScale) {
  TempDir dir;
  const std::vector<double> v = {1.0, 2.0};
  // The inventory field is a keyword, not a path: "inv" writes kInventory, "bad" writes XML that
  // breaks off after two opening tags, and empty passes none. The fragment need only occur
  // somewhere in the message.
  struct Bad {
    std::string file, content, units, inventory, fragment;
  } bad[] = {
      {"a.sac",
       [&] {
         // A default header, so nothing in the file gives the unit of its samples.
         SacWrite h;
         return sac_file(h, v);
       }(),
       "", "", "does not give the unit of its samples; give --units"},
      {"a.mseed", mseed_file({"XX", "TST", "", "HNZ", k2005, 100.0}, v), "", "",
       "(or --inventory for counts)"},
      {"a.mseed", mseed_file({"XX", "TST", "", "HNZ", k2005, 100.0, true}, v), "", "",
       "samples in counts need --inventory"},
      {"a.mseed", mseed_file({"XX", "TST", "", "HNN", k2005, 100.0, true}, v), "", "inv",
       "no channel XX.TST..HNN valid at 2005-01-01T00:00:00.000Z"},
      {"a.mseed", mseed_file({"XX", "TST", "", "HNZ", k2005, 100.0, true}, v), "", "bad",
       "inv.xml:byte "},
      {"a.txt", "1\n2\n", "furlong/s2", "", "unknown unit \"furlong/s2\""},
      {"a.txt", "1\n2\n", "cm/s2", "inv", "--inventory applies to miniSEED records only"},
      {"a.txt", "1\n2e6\n", "cm/s2", "", "sample 2 is 2e+06 cm/s2"},
      {"a.dat", "hello\nworld\n", "", "",
       "not a record in any format tried (sac, mseed, knet, cosmos, geonet, usc, renadic, csmip, "
       "smc, cwa, afad, unam, bhrc, at2, esm, velmo, columns)"},
  };
  for (const Bad& b : bad) {
    ImportOptions o;
    o.units = b.units;
    // Set for all the cases, so that the columns files are not refused for want of an interval
    // before their own fault is met.
    o.dt = 0.01;
    if (b.inventory == "inv") o.inventory = dir.write("inv.xml", kInventory);
    if (b.inventory == "bad") o.inventory = dir.write("inv.xml", "<FDSNStationXML><Network>");
    try {
      import_record(dir.write(b.file, b.content), o);
      // Reached only if nothing was thrown. It records a failure without leaving the loop, so the
      // cases after it still run.
      ADD_FAILURE() << "accepted: " << b.fragment;
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(b.fragment), std::string::npos) << e.what();
    }
  }
}

// What is no record file is refused before a byte of it is read: a device, a FIFO (open()
// does not wait for a writer), a file larger than any record the grid takes (here a
// sparse 2 GiB one). An interval out of range is said in its shortest form.
TEST(ImportRecord, RefusesWhatIsNoRecordFileUnread) {
  TempDir dir;
  // Without the FIFO its case below would test a missing file instead, so the test stops here if
  // it cannot be made.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const std::string big = dir.write("big.knet", "");
  // Extending an empty file sets its size without writing data, so the test does not fill the disk
  // where sparse files are supported.
  std::filesystem::resize_file(big, std::size_t{2} << 30);
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/zero", "/dev/zero: cannot read (not a regular file (a character device))"},
      {"/dev/urandom", "/dev/urandom: cannot read (not a regular file (a character device))"},
      {dir.file("fifo"), dir.file("fifo") + ": cannot read (not a regular file (a FIFO))"},
      {big, big + ": larger than a record file can be (at most 398 MiB)"},
  };
  // Whole messages are compared here, not fragments.
  for (const auto& [file, message] : cases) {
    try {
      import_record(file, ImportOptions{});
      ADD_FAILURE() << "accepted: " << file;
    } catch (const FormatError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  // Ties the 398 MiB in the message above to the constant; if the limit changes, both must follow.
  EXPECT_EQ(kLargestRecordFile, std::size_t{398} << 20);
  // One value above and one below the accepted range. In plain decimals either would put some 300
  // digits into the message.
  for (const auto& [dt, shown] : {std::pair{1e300, "1e+300"}, std::pair{1e-300, "1e-300"}}) {
    ImportOptions o;
    o.format = "columns";
    o.units = "gal";
    o.dt = dt;
    try {
      import_record(dir.write("a.txt", "1\n2\n3\n"), o);
      ADD_FAILURE() << "accepted --dt " << shown;
    } catch (const FormatError& e) {
      EXPECT_EQ(e.what(), dir.file("a.txt") +
                              ": expected a sampling interval of 0.0001 to 1 s, found " + shown);
    }
  }
}

// A K-NET file saved with a UTF-8 byte-order mark reads as the file without it; a NUL
// in a field is shown escaped and the message stays whole.
TEST(ImportRecord, ByteOrderMarkReadAndNulShownEscaped) {
  TempDir dir;
  const std::string plain = knet(std::vector<long>(200, 100), 100, 2);
  const ImportedRecord a = import_record(dir.write("a.knet", plain), ImportOptions{});
  // No format is named, so detection has to get past the mark as well as the reader.
  const ImportedRecord b =
      import_record(dir.write("b.knet", "\xEF\xBB\xBF" + plain), ImportOptions{});
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_EQ(a.IHEAD, b.IHEAD);
  ImportOptions knet_format;
  knet_format.format = "knet";
  // The same marked file with its format named: the mark must be dropped on this path too.
  EXPECT_EQ(import_record(dir.file("b.knet"), knet_format).samples, a.samples);
  std::string nul = plain;
  // The length 3 is needed because a string built from the literal alone would end at the NUL.
  // Three characters replace three, so the rest of the line keeps its columns.
  nul.replace(nul.find("N-S"), 3, std::string("N\0S", 3));
  try {
    import_record(dir.write("c.knet", nul), knet_format);
    ADD_FAILURE() << "accepted";
  } catch (const FormatError& e) {
    // A raw NUL would end the text of what() early, and the part after it would be lost to whoever
    // prints it.
    EXPECT_NE(std::string(e.what()).find("found \"N\\x00S\""), std::string::npos) << e.what();
  }
}

// Header positions, the inventory's coordinates, --start and the title.
TEST(ImportRecord, HeaderStartAndTitle) {
  TempDir dir;
  ImportOptions o;
  // Five samples at 0.01 s: 35 of the 40 remain, and the first is number 5 counted from 0.
  o.start = 0.05;
  const ImportedRecord r = import_record(dir.write("e.asc", esm(ramp(40), 0.01)), o);
  ASSERT_EQ(r.samples.size(), 35u);
  EXPECT_EQ(r.samples[0], ramp(40)[5]);
  // 2019-07-28 16:09:19.870 + 0.05 s
  const IntHeader ihead = {1, 2019, 7, 28, 16, 9, 19, 35, 100, 920};
  // The time is that of the first sample kept, not of the file: 19.870 + 0.05 = 19.920 s, held as
  // second 19 and 920 ms. The 35 before the last two is the count after the cut.
  EXPECT_EQ(r.IHEAD, ihead);
  // Longitude comes before latitude in RHEAD, then elevation and the interval in seconds.
  EXPECT_DOUBLE_EQ(r.RHEAD[0], 13.25);
  EXPECT_DOUBLE_EQ(r.RHEAD[1], 42.5);
  EXPECT_DOUBLE_EQ(r.RHEAD[2], 800.0);
  EXPECT_DOUBLE_EQ(r.RHEAD[3], 0.01);
  // The title made when none is given: the four codes, the start after the cut, and the format.
  EXPECT_EQ(r.title, "IT.TST.00.HNE 2019-07-28T16:09:19.920Z esm");
  EXPECT_EQ(r.IHD2, 0);
  EXPECT_EQ(r.IHD4, 0);

  ImportOptions inv;
  inv.inventory = dir.write("inv.xml", kInventory);
  // Longer than the 80 columns of a title line; the excess is cut off and not refused.
  inv.title = std::string(100, 'T');
  const ImportedRecord m = import_record(
      dir.write("m.mseed", mseed_file({"XX", "TST", "", "HNZ", k2005, 100.0, true}, {1, 2})), inv);
  EXPECT_DOUBLE_EQ(m.RHEAD[0], -122.26);  // the channel's coordinates before the station's
  EXPECT_DOUBLE_EQ(m.RHEAD[1], 47.55);
  EXPECT_DOUBLE_EQ(m.RHEAD[2], 31.0);
  EXPECT_EQ(m.title, std::string(80, 'T'));

  // 0.4 s is the full length of the 40 samples, so nothing would be left to import.
  o.start = 0.4;
  EXPECT_THROW(import_record(dir.file("e.asc"), o), FormatError);  // beyond the record
}

// More than 327.68 s: the first 32768 samples and one warning line.
TEST(ImportRecord, LongRecordKeepsTheFirst32768Samples) {
  TempDir dir;
  // The seconds dropped are counted on the grid's time: 40000 samples at 0.01 s and 80000 at 0.005
  // s both last 400 s, and 400 - 327.68 = 72.32. The 150 extra samples of the first case make 1.50
  // s.
  const struct {
    int samples;
    double dt;
    const char* dropped;
  } cases[] = {{32768 + 150, 0.01, "1.50"}, {40000, 0.01, "72.32"}, {80000, 0.005, "72.32"}};
  for (const auto& c : cases) {
    std::string text;
    // The values repeat every 100 samples, so the last one kept, number 32767, must read 67.
    for (int k = 0; k < c.samples; ++k) text += std::to_string(k % 100) + "\n";
    ImportOptions o;
    o.units = "gal";
    o.dt = c.dt;
    const std::string file = dir.write("long.txt", text);
    const ImportedRecord r = import_record(file, o);
    ASSERT_EQ(r.samples.size(), 32768u);
    // At 0.005 s the record is resampled to the grid, so its last value is no longer one of the
    // file's by index.
    if (c.dt == 0.01) {
      EXPECT_EQ(r.samples.back(), 32767 % 100);
    }
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0],
              file + ": record longer than 327.68 s; its last " + c.dropped + " s dropped");
  }
}

// A waveform record imported as it is comes out with the same text.
TEST(ImportRecord, WaveformRecordTextAndVelmoRoundTrip) {
  ImportedRecord r;
  r.title = "SITE 7";
  r.IHD2 = 7;
  r.IHD4 = 1;
  r.IHEAD = {7, 2026, 12, 20, 0, 0, 0, 6, 100, 0};
  r.RHEAD[0] = 135.05;
  r.RHEAD[3] = 0.01;
  // Six samples at five to a line need a second, short line. The value -99999.99999999 fills its
  // 15 columns completely and touches the number before it, so reading back must go by columns,
  // not by blanks.
  r.samples = {-0.23994707, 1.5, 0.0, 12345.12345678, -99999.99999999, 2.0};
  const std::string text = waveform_record_text(r);
  // The first line repeats IHD2, the sample count, IHD4 and the interval, which also stand in the
  // headers or the samples. The title is padded to 80 columns, unset header positions are written
  // as zeros, and lines end in CR LF.
  const std::string expected =
      "       0       7       6       1     0.01000000\r\n"
      "SITE 7                                                                          \r\n"
      "       7    2026      12      20       0       0       0       6     100       0\r\n"
      "       0       0       0       0       0       0       0       0       0       0\r\n"
      "   135.05000000     0.00000000     0.00000000     0.01000000     0.00000000\r\n"
      "     0.00000000     0.00000000     0.00000000     0.00000000     0.00000000\r\n"
      "     0.00000000     0.00000000     0.00000000     0.00000000     0.00000000\r\n"
      "     0.00000000     0.00000000     0.00000000     0.00000000     0.00000000\r\n"
      "    -0.23994707     1.50000000     0.00000000 12345.12345678-99999.99999999\r\n"
      "     2.00000000\r\n";
  EXPECT_EQ(text, expected);

  TempDir dir;
  ImportOptions o;
  o.format = "velmo";
  // Records count from 1. Reaching the second means stepping over the ten lines of the first.
  o.index = 2;
  const std::string file = dir.write("fort.2", text + text);
  const ImportedRecord back = import_record(file, o);
  // The header is taken over from the file and not made anew, without which the text could not
  // come out the same.
  EXPECT_TRUE(back.header_carried);
  EXPECT_EQ(waveform_record_text(back), text);
  o.index = 3;
  try {
    import_record(file, o);
    ADD_FAILURE() << "record 3 accepted";
  } catch (const FormatError& e) {
    EXPECT_EQ(std::string(e.what()),
              file + ":21: expected record 3 (a header line (4I8,F15.8) and its lines)");
  }
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

using namespace velmo::test;

// The orientation of a record's component, as its file says it.
TEST(ImportRecord, OrientationAsTheFileGivesIt) {
  TempDir dir;
  const std::vector<long> counts(100, 13000);
  const std::vector<double> v(100, 1.0);
  const auto mseed = [&](const char* channel) {
    return mseed_file({"EX", "S01", "", channel, 0, 100.0, false}, v);
  };
  // The channel HNX gives no direction, so an azimuth can come only from the CMPAZ and CMPINC set
  // here. SAC measures CMPINC from the vertical, so 90 is horizontal.
  const auto sac = [&](double cmpaz, double cmpinc) {
    SacWrite h;
    h.cmpaz = cmpaz;
    h.cmpinc = cmpinc;
    h.channel = "HNX";
    return sac_file(h, v);
  };
  // An empty azimuth differs from 0.0: the N-S component must give a real 0, while HNX must give
  // none and not be taken for north.
  const struct {
    const char* name;
    std::string content;
    std::optional<double> azimuth;
    bool vertical;
  } cases[] = {
      {"k.NS", knet(counts, 100, 1, "N-S"), 0.0, false},
      {"k.EW", knet(counts, 100, 1, "E-W"), 90.0, false},
      {"e.mseed", mseed("HNE"), 90.0, false},
      {"z.mseed", mseed("HNZ"), std::nullopt, true},
      {"x.mseed", mseed("HNX"), std::nullopt, false},             // the channel says nothing
      {"a.sac", sac(30.0, 90.0), 30.0, false},                    // CMPAZ of a horizontal
      {"v.sac", sac(0.0, 0.0), std::nullopt, false},              // not a horizontal
      {"kik.UD", knet(counts, 100, 1, "3"), std::nullopt, true},  // KiK-net UD1
  };
  for (const auto& c : cases) {
    ImportOptions o;
    // The miniSEED and SAC files here do not name the unit of their samples.
    o.units = "cm/s2";
    const RecordDescription r = record_description(dir.write(c.name, c.content), o);
    EXPECT_EQ(r.azimuth, c.azimuth) << c.name;
    EXPECT_EQ(r.vertical, c.vertical) << c.name;
  }
  // The place, as the K-NET header gives it.
  ImportOptions o;
  // Reads the k.NS left by the first case of the loop, this time with default options.
  const RecordDescription k = record_description(dir.file("k.NS"), o);
  EXPECT_EQ(k.latitude, 41.5267);
  EXPECT_EQ(k.longitude, 140.9244);
  EXPECT_EQ(k.elevation, 39.0);
}

}  // namespace
}  // namespace velmo
