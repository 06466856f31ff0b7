// A study kept as measures (velmo batch run --keep measures) summarises as the same
// study kept as records: summary.csv and values.csv value for value.
#include <gtest/gtest.h>

#include "batch/process.h"
#include "tests/batch/batch_fixture.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::have_parallel;
using test_support::read_file;
using test_support::TempDir;
using test_support::velmo_command;
using test_support::write_file;

// tiny_scenario's one site and a site of two components.
std::string scenario_with_a_pair() {
  const std::string fort2 = test_support::toml_path(std::string(VELMO_SOURCE_DIR) + "/examples/fort.2");
  std::string s = test_support::tiny_scenario(1);
  // h1 and h2 are two records of one site, at azimuths 0 and 90, which makes it a pair.
  const std::string pair = "\n[[site]]\nname = \"P\"\nlongitude = 135.12\nlatitude = 35.08\n"
                           "records = { h1 = { file = " + fort2 + ", index = 2 }, h2 = { file = " +
                           fort2 + ", index = 3 }, azimuths = [0, 90] }\namplification = 1.2\n";
  // The new table goes in at the newline before [output], and its own leading newline ends the
  // line before it. If tiny_scenario had no such heading, insert would throw std::out_of_range.
  s.insert(s.find("\n[output]"), pair);
  return s;
}

// Both batches run the same folder of generated scenarios into separate OUTs, so --keep is the
// only setting that differs between them.
TEST(KeptMeasuresBatch, SummaryIsTheSameKeptEitherWay) {
  if (!have_parallel()) GTEST_SKIP() << "GNU parallel is not installed";
  TempDir tmp;
  write_file(tmp.path() / "base.toml", scenario_with_a_pair());
  const std::string dir = tmp / "scenarios", records = tmp / "records", measures = tmp / "measures";
  ProcessResult r = velmo_command({"vary", tmp / "base.toml", "-o", dir, "--start-random", "5",
                                   "--rise-time", "0.5:1.5", "--seed", "9"});
  ASSERT_EQ(r.status, 0) << r.output;
  r = velmo_command({"batch", "run", dir, "--engine", "parallel", "--out", records, "--jobs", "4"});
  ASSERT_EQ(r.status, 0) << r.output;
  r = velmo_command({"batch", "run", dir, "--engine", "parallel", "--out", measures, "--jobs", "4",
                     "--keep", "measures"});
  ASSERT_EQ(r.status, 0) << r.output;
  // Shows that the two studies really were kept differently; otherwise the comparison below would
  // hold for no good reason.
  EXPECT_TRUE(fs::exists(fs::path(records) / "base-003" / "records.dat"));
  EXPECT_FALSE(fs::exists(fs::path(measures) / "base-003" / "records.dat"));
  EXPECT_TRUE(fs::exists(fs::path(measures) / "base-003" / "measures.csv"));

  for (const std::string& out : {records, measures}) {
    r = velmo_command({"batch", "summarize", out});
    ASSERT_EQ(r.status, 0) << r.output;
  }
  // The files are compared as whole texts, so the order of rows and the printed digits must match
  // too.
  for (const char* f : {"summary.csv", "values.csv"}) {
    const std::string kept_records = read_file(fs::path(records) / "summary" / f);
    EXPECT_EQ(read_file(fs::path(measures) / "summary" / f), kept_records) << f;
    // Two summaries that both left out the pair would also be equal, so its rows are looked for by
    // name.
    EXPECT_NE(kept_records.find("P,pga,"), std::string::npos) << f;  // the pair is summarised
  }
}

}  // namespace
}  // namespace velmo
