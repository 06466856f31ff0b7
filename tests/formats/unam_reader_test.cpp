// UNAM over its table of cases (files made from the layout) and the header fields
// it gives.
#include <gtest/gtest.h>

#include "formats/readers.h"
#include "formats/utc_time.h"
#include "tests/formats/older_text_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

// Pads the label with blanks to 39 characters, so the colon lands in column 40 and the value
// starts in column 42. A label longer than 39 would be cut by the resize.
std::string label_line(const char* label, const std::string& value) {
  std::string s = label;
  s.resize(39, ' ');
  return s + ": " + value;
}

// Word k of orientations belongs to column k. The columns are the same whatever the words, so a
// case can reorder the words and still compare with the columns of another call.
UnamFile file_of(std::vector<std::string> orientations = {"V", "N00E", "N90E"}) {
  UnamFile f;
  f.columns = {ramp(12, 0.8), ramp(12, 1.6), ramp(12, 2.4)};
  f.orientations = std::move(orientations);
  return f;
}

std::vector<ReaderCase> cases() {
  const UnamFile f = file_of();
  const std::string u = unam(f);
  // Lines: 1-23 header (15 orientations, 16 intervals, 20 counts), 24 "DATOS ...",
  // 25-28 ruler, titles, orientations, ruler; 29-40 rows.
  std::vector<ReaderCase> t;
  t.push_back(refused_case("three_channels", u, " holds 3 channels",
                           "(1 HNZ, 2 HNN, 3 HNE); pick one with --channel"));
  t.push_back(read_case("vertical_by_code", u, f.columns[0], 1e-12, "HNZ"));
  // The blank line after the last row must not be taken for a thirteenth row.
  t.push_back(read_case("east_by_number_blank_end", u + "\r\n", f.columns[2], 1e-12, "3"));
  // Another order of the channels: mapped by the orientation words.
  const std::string other = unam(file_of({"N00E", "N90E", "V"}));
  // V is now the third word, so HNZ must give the third column.
  t.push_back(read_case("other_order_vertical", other, f.columns[2], 1e-12, "HNZ"));
  t.push_back(read_case("other_order_north", other, f.columns[0], 1e-12, "HNN"));
  t.push_back(refused_case("not_unam", with_line(u, 7, "ARCHIVO"),
                           "7:", "expected line 7 \"ARCHIVO ESTANDAR DE ACELERACION\""));
  t.push_back(refused_case("missing_interval", without_line(u, 16), "23:",
                           "expected the header line \"INTERVALO DE MUESTREO, C1-C6 (s) : ...\""));
  t.push_back(refused_case(
      "wrong_count", with_line(u, 20, label_line("NUM. TOTAL DE MUESTRAS, C1-C6", "/13/13/13")),
      "40:", "expected 13 rows (NUM. TOTAL DE MUESTRAS, channel 1), found 12"));
  // Version 2.0 files: more rows than the stated count (the last repeat the final
  // values); the stated count is read.
  const std::string extra =
      with_line(u, 20, label_line("NUM. TOTAL DE MUESTRAS, C1-C6", "/10/10/10"));
  t.push_back(read_case("more_rows_than_stated", extra,
                        std::vector<double>(f.columns[2].begin(), f.columns[2].begin() + 10), 1e-12,
                        "3"));
  // Values are ten columns wide. The second one holds letters O in place of zeros.
  t.push_back(refused_case("value_not_a_number", with_line(u, 30, "   -0.7000   -1.4OOO"), "30:",
                           "expected the value of channel 2 in columns 11-20, found \"-1.4OOO\""));
  // The row stops after column 20, which leaves the third field empty.
  t.push_back(refused_case("truncated_row", with_line(u, 31, "   -0.6000   -1.2000"),
                           "31:", "expected the value of channel 3 in columns 21-30, found \"\""));
  // Channel 1 is picked, yet the zero interval of channel 2 still refuses the file.
  t.push_back(
      refused_case("wrong_sampling",
                   with_line(u, 16, label_line("INTERVALO DE MUESTREO, C1-C6 (s)", "/0.01/0/0.01")),
                   "16:", "expected the sampling interval of channel 2 in s", "1"));
  t.push_back(refused_case("bad_orientation", unam(file_of({"V", "X10", "N90E"})),
                           "15:", "expected the orientation of channel 2", "1"));
  t.push_back(
      refused_case("bad_first_sample_time",
                   with_line(u, 19, label_line("HORA DE LA PRIMERA MUESTRA (GMT)", "18:14")),
                   "19:", "expected a time of day HH:MM:SS.SSS, found \"18:14\"", "1"));
  // Another unit is refused, not converted.
  t.push_back(refused_case("not_gal",
                           with_line(u, 22, label_line("UNIDADES DE LOS DATOS", "m/s/s")),
                           "22:", "expected the data in Gal (cm/s/s)", "1"));
  // The shortened line does not match, and the error is reported at the file's last line, not at
  // 24.
  t.push_back(refused_case("no_data_line", with_line(u, 24, "DATOS"),
                           "40:", "expected the line \"DATOS DE ACELERACION:\""));
  return t;
}

class Unam : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Unam, ReadOrRefuse) {
  check_case(GetParam(), "PZPU1709.191", [](const auto& file, const auto& text, const auto& ch) {
    return read_unam(file, text, ch);
  });
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, Unam, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Unam, HeaderFields) {
  UnamFile f = file_of({"V", "N90W", "S10E"});
  f.dt = 0.005;
  const RawRecord r = read_unam("f", unam(f), "2");
  EXPECT_EQ(r.format, "unam");
  EXPECT_EQ(r.network + "." + r.station + "." + r.location + "." + r.channel, "MG.PZPU..HN2");
  EXPECT_EQ(r.unit, "gal");
  EXPECT_DOUBLE_EQ(r.dt, 0.005);
  EXPECT_DOUBLE_EQ(*r.latitude, 19.055379);
  EXPECT_DOUBLE_EQ(*r.longitude, -98.227092);
  EXPECT_DOUBLE_EQ(*r.elevation, 2206.0);
  // N90W is 90 degrees west of north, 360 - 90 = 270; S10E below is 180 - 10 = 170.
  EXPECT_DOUBLE_EQ(*r.azimuth, 270.0);
  EXPECT_DOUBLE_EQ(*read_unam("f", unam(f), "3").azimuth, 170.0);
  EXPECT_EQ(iso8601(*r.start_us), "2017-09-19T18:14:03.284Z");
  // An earthquake at 23:58 recorded from 00:00:01: the next day.
  f.origin = "23:58:02.7";
  f.first_sample = "00:00:01.000";
  EXPECT_EQ(iso8601(*read_unam("f", unam(f), "1").start_us), "2017-09-20T00:00:01.000Z");
}

// The rows past the stated count are told once, at the first of them.
TEST(Unam, ExtraRowsWarned) {
  UnamFile f = file_of();
  for (auto& c : f.columns) c.insert(c.end(), 2, c.back());
  std::string u = unam(f);
  u = with_line(u, 20, label_line("NUM. TOTAL DE MUESTRAS, C1-C6", "/12/12/12"));
  const RawRecord r = read_unam("PZPU1709.191", u, "1");
  // Taken from a fresh file, since the columns of f now hold 14 values.
  const std::vector<double> stated = file_of().columns[0];
  ASSERT_EQ(r.samples.size(), stated.size());
  for (std::size_t k = 0; k < stated.size(); ++k) EXPECT_NEAR(r.samples[k], stated[k], 1e-12);
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0],
            "PZPU1709.191:41: 2 rows after the 12 of NUM. TOTAL DE MUESTRAS; the first 12 are read");
  // No note when the count and the rows agree.
  EXPECT_TRUE(read_unam("f", unam(file_of()), "1").notes.empty());
}

TEST(Unam, DetectedAndImported) {
  TempDir dir;
  UnamFile f = file_of();
  f.columns = {ramp(30, 0.8), ramp(30, 1.6), ramp(30, 2.4)};
  ImportOptions o;
  // The file holds three channels, so one has to be picked; no format is set in the options.
  o.channel = "HNE";
  const ImportedRecord r = import_record(dir.write("CANA1709.191", unam(f)), o);
  ASSERT_EQ(r.samples.size(), 30u);
  // The samples come back as written, neither resampled nor rescaled.
  for (std::size_t k = 0; k < 30; ++k) EXPECT_NEAR(r.samples[k], f.columns[2][k], 1e-12);
}

}  // namespace
}  // namespace velmo
