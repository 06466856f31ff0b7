// The SAC writer's headers: a file with every station and event header given, read back
// with the project's SAC reader and by the offsets of the layout; a file that gives none
// of them keeps SAC's undefined values.
#include "formats/sac_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "formats/readers.h"
#include "formats/utc_time.h"

namespace velmo {
namespace {

constexpr std::int64_t kOrigin = 1516791088250000;  // 2018-01-24T10:51:28.250Z
constexpr float kUndefined = -12345.0f;

// Word W (1-based) of a little-endian header, as a float or an integer.
float float_word(const std::string& s, int w) {
  std::uint32_t v = 0;
  std::memcpy(&v, s.data() + 4 * (w - 1), 4);
  return std::bit_cast<float>(v);
}
std::int32_t int_word(const std::string& s, int w) {
  std::int32_t v = 0;
  std::memcpy(&v, s.data() + 4 * (w - 1), 4);
  return v;
}
std::string text_at(const std::string& s, std::size_t at, std::size_t len = 8) {
  return s.substr(at, len);
}

SacWrite described() {
  SacWrite h;
  h.delta = 0.01;
  h.start_us = kOrigin + 2500000;  // the first sample 2.5 s after the origin
  h.stla = 41.527;
  h.stlo = 140.9111;
  h.stel = 23.5;
  h.cmpaz = 90.0;
  h.cmpinc = 90.0;
  h.event = {kOrigin, 41.2, 141.3, 12.5, 6.6};
  h.station = "AOM01";
  h.network = "XX";
  h.location = "00";
  h.channel = "HNE";
  h.unit = "cm/s2";
  return h;
}

TEST(SacFile, StationAndEventHeadersReadBack) {
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "offsets read LE";
  const std::vector<double> v = {0.5, -1.25, 2.0};
  const std::string s = sac_file(described(), v);

  const RawRecord r = read_sac("a.sac", s);
  EXPECT_EQ(r.network, "XX");
  EXPECT_EQ(r.station, "AOM01");
  EXPECT_EQ(r.location, "00");
  EXPECT_EQ(r.channel, "HNE");
  EXPECT_EQ(r.unit, "cm/s2");
  EXPECT_EQ(r.latitude, static_cast<double>(41.527f));
  EXPECT_EQ(r.longitude, static_cast<double>(140.9111f));
  EXPECT_EQ(r.elevation, 23.5);
  EXPECT_EQ(r.start_us, kOrigin + 2500000);
  EXPECT_EQ(r.samples, v);

  // The origin is the reference time: O = 0, B the first sample 2.5 s after it.
  EXPECT_EQ(float_word(s, 6), 2.5f);       // B
  EXPECT_EQ(float_word(s, 7), 2.52f);      // E
  EXPECT_EQ(float_word(s, 8), 0.0f);       // O
  EXPECT_EQ(int_word(s, 88), 11);          // IZTYPE: IO
  EXPECT_EQ(int_word(s, 75), 28);          // NZSEC: 10:51:28.250, the origin
  EXPECT_EQ(int_word(s, 76), 250);         // NZMSEC
  EXPECT_EQ(float_word(s, 2), -1.25f);     // DEPMIN
  EXPECT_EQ(float_word(s, 3), 2.0f);       // DEPMAX
  EXPECT_EQ(float_word(s, 57), static_cast<float>(1.25 / 3));  // DEPMEN
  EXPECT_EQ(int_word(s, 107), 1);          // LPSPOL: true
  EXPECT_EQ(int_word(s, 108), 1);          // LOVROK: true
  EXPECT_EQ(float_word(s, 34), 23.5f);     // STEL
  EXPECT_EQ(float_word(s, 36), 41.2f);     // EVLA
  EXPECT_EQ(float_word(s, 37), 141.3f);    // EVLO
  EXPECT_EQ(float_word(s, 39), 12.5f);     // EVDP, km
  EXPECT_EQ(float_word(s, 40), 6.6f);      // MAG
  EXPECT_EQ(float_word(s, 58), 90.0f);     // CMPAZ
  EXPECT_EQ(float_word(s, 59), 90.0f);     // CMPINC
  EXPECT_EQ(int_word(s, 86), 1);           // IFTYPE: time series
  EXPECT_EQ(int_word(s, 87), 5);           // IDEP: IUNKN, the unit is KUSER0's
  EXPECT_EQ(int_word(s, 96), 55);          // IMAGTYP: IMW
  EXPECT_EQ(int_word(s, 106), 1);          // LEVEN
  EXPECT_EQ(int_word(s, 109), 1);          // LCALDA
  EXPECT_EQ(text_at(s, 440), "AOM01   ");  // KSTNM
  EXPECT_EQ(text_at(s, 464), "00      ");  // KHOLE
  EXPECT_EQ(text_at(s, 576), "cm/s2   ");  // KUSER0
  EXPECT_EQ(text_at(s, 600), "HNE     ");  // KCMPNM
  EXPECT_EQ(text_at(s, 608), "XX      ");  // KNETWK
}

// DIST, AZ, BAZ and GCARC of places whose answers are known on a sphere of 6371 km.
TEST(SacFile, DistanceAndAzimuths) {
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "offsets read LE";
  const double km_per_degree = 6371.0 * 3.14159265358979323846 / 180.0;
  const struct {
    double evla, evlo, stla, stlo, gcarc, az, baz;
  } cases[] = {
      {0.0, 0.0, 0.0, 1.0, 1.0, 90.0, 270.0},      // due east along the equator
      {0.0, 0.0, 2.0, 0.0, 2.0, 0.0, 180.0},       // due north
      {10.0, 20.0, 10.0, 20.0, 0.0, 0.0, 0.0},     // the same place
      {0.0, 179.5, 0.0, -179.5, 1.0, 90.0, 270.0}, // across the date line
      {-30.0, 0.0, 60.0, 0.0, 90.0, 0.0, 180.0},
  };
  for (const auto& c : cases) {
    SacWrite h = described();
    h.stla = c.stla;
    h.stlo = c.stlo;
    h.event.latitude = c.evla;
    h.event.longitude = c.evlo;
    const std::string s = sac_file(h, {1.0});
    SCOPED_TRACE(std::to_string(c.stla) + "," + std::to_string(c.stlo));
    EXPECT_EQ(int_word(s, 109), 1);  // LCALDA
    EXPECT_NEAR(float_word(s, 54), c.gcarc, 1e-5);
    EXPECT_NEAR(float_word(s, 51), c.gcarc * km_per_degree, 1e-3);
    if (c.gcarc == 0.0) continue;
    EXPECT_NEAR(float_word(s, 52), c.az, 1e-4);
    EXPECT_NEAR(float_word(s, 53), c.baz, 1e-4);
  }
}

TEST(SacFile, HeadersNotGivenStayUndefined) {
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "offsets read LE";
  SacWrite h;
  h.station = "S1";
  const std::string s = sac_file(h, {1.0});
  for (const int w : {8, 32, 33, 34, 36, 37, 39, 40, 58, 59})
    EXPECT_EQ(float_word(s, w), kUndefined) << w;
  EXPECT_EQ(int_word(s, 96), -12345);  // IMAGTYP
  EXPECT_EQ(text_at(s, 464), "-12345  ");  // KHOLE

  // The station's coordinates alone, or the event's alone: no distance, LCALDA 0.
  SacWrite station_only = described();
  station_only.event = {};
  const std::string so = sac_file(station_only, {1.0});
  EXPECT_EQ(int_word(so, 109), 0);
  for (const int w : {51, 52, 53, 54}) EXPECT_EQ(float_word(so, w), kUndefined) << w;
  // No origin: the first sample is the reference (IZTYPE IB), to the millisecond, and B
  // keeps the rest of a time finer than that.
  station_only.start_us = kOrigin + 1237;  // .2512370
  const std::string ib = sac_file(station_only, {1.0});
  EXPECT_EQ(int_word(ib, 88), 9);
  EXPECT_EQ(int_word(ib, 76), 251);
  EXPECT_EQ(float_word(ib, 6), 0.000237f);
  EXPECT_EQ(read_sac("ib.sac", ib).start_us, kOrigin + 1237);
  SacWrite event_only = described();
  event_only.stla.reset();
  EXPECT_EQ(int_word(sac_file(event_only, {1.0}), 109), 0);
  const RawRecord r = read_sac("b.sac", s);
  EXPECT_FALSE(r.latitude);
  EXPECT_FALSE(r.elevation);
}

}  // namespace
}  // namespace velmo
