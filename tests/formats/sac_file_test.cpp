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

  EXPECT_EQ(float_word(s, 6), 0.0f);       // B
  EXPECT_EQ(float_word(s, 8), -2.5f);      // O: the origin before the first sample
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

TEST(SacFile, HeadersNotGivenStayUndefined) {
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "offsets read LE";
  SacWrite h;
  h.station = "S1";
  const std::string s = sac_file(h, {1.0});
  for (const int w : {8, 32, 33, 34, 36, 37, 39, 40, 58, 59})
    EXPECT_EQ(float_word(s, w), kUndefined) << w;
  for (const int w : {96, 109}) EXPECT_EQ(int_word(s, w), -12345) << w;
  EXPECT_EQ(text_at(s, 464), "-12345  ");  // KHOLE

  // The station's coordinates alone, or the event's alone: LCALDA stays undefined.
  SacWrite station_only = described();
  station_only.event = {};
  EXPECT_EQ(int_word(sac_file(station_only, {1.0}), 109), -12345);
  SacWrite event_only = described();
  event_only.stla.reset();
  EXPECT_EQ(int_word(sac_file(event_only, {1.0}), 109), -12345);
  const RawRecord r = read_sac("b.sac", s);
  EXPECT_FALSE(r.latitude);
  EXPECT_FALSE(r.elevation);
}

}  // namespace
}  // namespace velmo
