// The exports' miniSEED: codes and start time as given, read back exactly; a code that
// breaks the SEED rules refused, not cut as the packer alone would cut it.
#include "formats/mseed_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/import_record.h"
#include "formats/readers.h"

namespace velmo {
namespace {

constexpr std::int64_t kStart = 1516791090500000;  // 2018-01-24T10:51:30.500Z

TEST(MseedFile, ExportedIdentifiersAndStartReadBack) {
  std::vector<double> v(5000);
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<double>(k % 97) * 0.1234567 - 5.0;
  for (const SeedId& id : {SeedId{"XX", "AOM01", "", "HNN"}, SeedId{"BO", "S2", "00", "HN2"},
                           SeedId{"X", "A", "1", "HNZ"}}) {
    SCOPED_TRACE(id.text());
    const std::string file = export_mseed_file(id, kStart, 100.0, v);
    const RawRecord r = read_mseed("a.mseed", file, "");
    EXPECT_EQ(r.network, id.network);
    EXPECT_EQ(r.station, id.station);
    EXPECT_EQ(r.location, id.location);
    EXPECT_EQ(r.channel, id.channel);
    EXPECT_EQ(r.start_us, kStart);
    EXPECT_EQ(r.dt, 0.01);
    EXPECT_EQ(r.samples, v);  // FLOAT64: bit for bit
  }
}

TEST(MseedFile, CodesBreakingTheRulesAreRefusedNotCut) {
  const SeedId six{"XX", "AOM001", "", "HNX"};
  // What the packer alone does: the station cut to its five-character field.
  EXPECT_EQ(read_mseed("a.mseed", mseed_file({"XX", "AOM001", "", "HNX", kStart, 100.0}, {1.0}), "")
                .station,
            "AOM00");
  try {
    export_mseed_file(six, kStart, 100.0, {1.0});
    FAIL() << "a station code of 6 characters was taken";
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(),
                 "XX.AOM001..HNX: station code \"AOM001\": expected 1 to 5 letters or digits, "
                 "found 6 characters");
  }
  EXPECT_THROW(export_mseed_file({"XX", "AOM01_h1", "", "HNX"}, kStart, 100.0, {1.0}), FormatError);
  EXPECT_THROW(export_mseed_file({"XX", "S1", "", "HNXY"}, kStart, 100.0, {1.0}), FormatError);
  EXPECT_THROW(export_mseed_file({"XXX", "S1", "", "HNX"}, kStart, 100.0, {1.0}), FormatError);
}

}  // namespace
}  // namespace velmo
