// The real accelerograms of ../shared/data: read as distributed (K-NET, miniSEED)
// and built by the test into miniSEED and SAC files. Skipped where ../shared is absent.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "formats/import_record.h"
#include "formats/mseed_file.h"
#include "formats/sac_file.h"
#include "formats/text_lines.h"
#include "tests/formats/format_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

const std::filesystem::path kData =
    std::filesystem::path(VELMO_SOURCE_DIR) / ".." / "shared" / "data";

#define NEED(file)                              \
  if (!std::filesystem::exists(kData / (file))) \
    GTEST_SKIP() << "no " << (file);            \
  else                                          \
    (void)0

std::vector<double> one_per_line(const std::string& file) {
  const TextLines t(file, slurp((kData / file).string()));
  std::vector<double> v(t.size());
  for (std::size_t n = 1; n <= t.size(); ++n) EXPECT_TRUE(parse_double(t.line(n, ""), v[n - 1]));
  return v;
}

std::size_t peak_at(const std::vector<double>& v) {
  std::size_t p = 0;
  for (std::size_t k = 0; k < v.size(); ++k)
    if (std::fabs(v[k]) > std::fabs(v[p])) p = k;
  return p;
}

TEST(RealRecords, KnetAsDistributed) {
  NEED("knet_AOM0011801241951.NS");
  const ImportedRecord r = import_record((kData / "knet_AOM0011801241951.NS").string(), {});
  ASSERT_EQ(r.samples.size(), 10200u);
  EXPECT_NEAR(std::fabs(r.samples[peak_at(r.samples)]), 4.954, 0.0005);  // the header's Max. Acc.
  const IntHeader ihead = {1, 2018, 1, 24, 10, 51, 28, 10200, 100, 0};   // 19:51:43 JST − 15 s
  EXPECT_EQ(r.IHEAD, ihead);
  EXPECT_DOUBLE_EQ(r.RHEAD[0], 140.9244);
  EXPECT_DOUBLE_EQ(r.RHEAD[1], 41.5267);
  EXPECT_DOUBLE_EQ(r.RHEAD[2], 39.0);
  EXPECT_DOUBLE_EQ(r.RHEAD[4], 3920.0 / 6182761.0);
}

// The distributed miniSEED (m/s²) and the same record as text (cm/s², 8 digits).
TEST(RealRecords, NisquallyMiniseedAgainstItsText) {
  NEED("nisqually2001_GS.SEW..HN1.mseed");
  NEED("nisqually2001_GS_SEW_HN1.txt");
  ImportOptions o;
  o.units = "m/s2";
  const ImportedRecord r = import_record((kData / "nisqually2001_GS.SEW..HN1.mseed").string(), o);
  const std::vector<double> text = one_per_line("nisqually2001_GS_SEW_HN1.txt");
  ASSERT_EQ(r.samples.size(), text.size());
  for (std::size_t k = 0; k < text.size(); ++k)
    ASSERT_NEAR(r.samples[k], text[k], 1e-7 * std::fabs(text[k]) + 1e-12) << k;
  const std::size_t p = peak_at(r.samples);
  EXPECT_NEAR(r.samples[p], -166.27, 0.005);
  EXPECT_EQ(p, 3265u);  // 32.65 s
  EXPECT_EQ(r.title, "GS.SEW..HN1 2001-02-28T18:54:25.000Z mseed");
}

// The 200 Hz Loma Prieta record built into FLOAT64 miniSEED and into SAC by the
// test, imported onto 0.01 s, against the distributed band-limited 0.01 s version.
TEST(RealRecords, LomaPrietaBuiltIntoMiniseedAndSac) {
  NEED("lomaprieta1989_SF1295Shafter_360.txt");
  NEED("lomaprieta1989_SF1295Shafter_360_0p01.txt");
  const std::vector<double> native = one_per_line("lomaprieta1989_SF1295Shafter_360.txt");
  const std::vector<double> reference = one_per_line("lomaprieta1989_SF1295Shafter_360_0p01.txt");
  ASSERT_EQ(native.size(), 6001u);
  TempDir dir;
  const std::int64_t start = 624672255000000;  // 1989-10-18T00:04:15Z
  const std::string mseed =
      dir.write("lp.mseed", mseed_file({"NC", "SAF0A", "", "HN1", start, 200.0}, native));
  SacWrite h;
  h.delta = 0.005;
  h.start_us = start;
  h.station = "SAF0A";
  h.network = "NC";
  h.channel = "HN1";
  const std::string sac = dir.write("lp.sac", sac_file(h, native));
  ImportOptions o;
  o.units = "cm/s2";
  const ImportedRecord m = import_record(mseed, o);
  const ImportedRecord s = import_record(sac, o);
  ASSERT_EQ(m.samples.size(), reference.size());
  ASSERT_EQ(s.samples.size(), reference.size());
  const double peak = std::fabs(reference[peak_at(reference)]);
  EXPECT_NEAR(peak, 103.67, 0.005);
  double worst = 0, worst_sac = 0;
  for (std::size_t k = 100; k + 100 < reference.size(); ++k) {  // 1 s from the ends
    worst = std::max(worst, std::fabs(m.samples[k] - reference[k]));
    worst_sac = std::max(worst_sac, std::fabs(s.samples[k] - m.samples[k]));
  }
  // Two band-limited resamplings of one record: the reference cuts at 50 Hz like a
  // brick wall, the resampler's pass band ends at 49.5 Hz; they differ by that band
  // (5.4e-4 of the peak at most, 2.7e-4 at the peak).
  EXPECT_LT(worst, 1e-3 * peak);
  EXPECT_NEAR(m.samples[peak_at(m.samples)], reference[peak_at(reference)], 1e-3 * peak);
  EXPECT_LT(worst_sac, 1e-5 * peak);  // SAC holds the samples as floats
  EXPECT_EQ(peak_at(m.samples), peak_at(reference));
  EXPECT_DOUBLE_EQ(m.RHEAD[3], 0.005);
  EXPECT_EQ(m.IHEAD[8], 200);
}

}  // namespace
}  // namespace velmo
