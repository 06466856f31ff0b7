// Recognising the older strong-motion text formats from the content, in the order
// that tells the look-alikes apart, and reading the files of ../shared/data that
// are in one of them (none there today: skipped).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "formats/readers.h"
#include "tests/formats/older_text_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

TEST(DetectFormat, OlderTextFormatsAndTheirLookAlikes) {
  CsmipChannel c;
  c.accel = ramp(8);
  GeonetChannel g;
  g.accel = ramp(8);
  SmcFile s;
  s.accel = ramp(8);
  RenadicChannel r;
  r.accel = ramp(8);
  UnamFile u;
  u.columns = {ramp(4), ramp(4), ramp(4)};
  BhrcChannel b;
  b.accel = ramp(8);
  UscChannel usc_channel;
  usc_channel.times = {0.0, 0.004, 0.010};
  usc_channel.accel = {1, 2, 3};
  UscChannel left_aligned = usc_channel;
  left_aligned.left_aligned_lengths = true;
  const std::string v2 = csmip_v2(c);
  std::string upper_v2 = v2;  // files before about 2000 write upper case
  upper_v2.replace(0, 22, "CORRECTED ACCELEROGRAM");
  upper_v2.replace(upper_v2.find("Uncorrected accelerogram data"), 29,
                   "UNCORRECTED ACCELEROGRAM DATA");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {csmip_v2(c), "csmip"},
      {upper_v2, "csmip"},
      {csmip_v1(c), "csmip"},
      {"Response and Fourier amplitude spectra\r\n", "csmip"},  // refused by the reader
      {with_line(v2, 2, "Processed by the tests"), ""},         // line 1 alone is not CSMIP
      {geonet(g), "geonet"},
      {smc(s), "smc"},
      {with_line(smc(s), 1, "3 VELOCITY"), ""},
      {cwa(ramp(3), ramp(3), ramp(3)), "cwa"},
      {afad(ramp(3), ramp(3), ramp(3)), "afad"},
      {renadic(r), "renadic"},  // its line 1 is CSMIP volume 1's
      {unam(u), "unam"},
      {bhrc(b), "bhrc"},
      {usc(usc_channel), "usc"},
      {usc(left_aligned), "usc"},  // one-digit lengths "9 ", trailing blanks stripped
      {"CORRECTED ACCELEROGRAM\r\n" + usc(usc_channel), "usc"},  // not CSMIP volume 2
      {cosmos(ramp(4)), "cosmos"},  // "Corrected accelerogram ... (Format v01.20 ...)"
  };
  for (const auto& [content, format] : cases)
    EXPECT_EQ(detect_format(content), format) << content.substr(0, content.find('\n'));
}

// Every file of ../shared/data in one of the older text formats reads (its first
// channel where it holds several).
TEST(DetectFormat, SharedDataFilesOfTheOlderFormats) {
  const auto data = std::filesystem::path(VELMO_SOURCE_DIR) / ".." / "shared" / "data";
  if (!std::filesystem::exists(data)) GTEST_SKIP() << "no " << data;
  const std::set<std::string> older = {"csmip",   "geonet", "smc",  "cwa", "afad",
                                       "renadic", "unam",   "bhrc", "usc"};
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(data)) {
    if (!e.is_regular_file()) continue;
    const std::string content = slurp(e.path().string());
    if (!older.count(detect_format(content))) continue;
    ++seen;
    ImportOptions o;
    o.channel = "1";
    const ImportedRecord r = import_record(e.path().string(), o);
    EXPECT_GT(r.samples.size(), 0u) << e.path();
  }
  if (seen == 0) GTEST_SKIP() << "no file of the older text formats in " << data;
}

}  // namespace
}  // namespace velmo
