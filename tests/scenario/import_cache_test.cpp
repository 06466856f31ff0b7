// The cache of imported records: a hit gives the importer's record exactly; a changed
// file, other options or a damaged entry make the import again; a run's records are the
// same with the cache as without it.
#include "scenario/import_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/scenario/legacy_set.h"
#include "tests/scenario/scenario_text.h"

namespace velmo {
namespace {

using test_support::ScratchDir;
namespace fs = std::filesystem;

// One number per line. The k % 7 factor makes the curve jagged and puts a zero on every seventh
// line, while `scale` changes the content without changing the number of lines.
std::string columns(int n, double scale) {
  std::string s;
  for (int k = 0; k < n; ++k) s += std::to_string(scale * std::sin(0.05 * k) * (k % 7)) + "\n";
  return s;
}

// Compares field by field without a tolerance, so a cache entry that lost even the last digit of a
// sample would fail.
void expect_same(const ImportedRecord& a, const ImportedRecord& b) {
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.IHD2, b.IHD2);
  EXPECT_EQ(a.IHEAD, b.IHEAD);
  EXPECT_EQ(a.RHEAD, b.RHEAD);
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_EQ(a.warnings, b.warnings);
}

// Counts the cache's entries by their .rec extension, in this directory alone; other files there
// do not count.
std::size_t entries(const fs::path& dir) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ".rec";
  return n;
}

TEST(ImportCache, HitForTheSameFileAndOptionsOnly) {
  ScratchDir dir;
  dir.write("a.txt", columns(1500, 3.0));
  const std::string file = dir.path("a.txt").string(), cache_dir = dir.path("cache").string();
  ImportOptions options;
  options.format = "columns";
  options.units = "gal";
  options.dt = 0.005;  // resampled onto the 0.01 s grid

  ImportCache cache(cache_dir);
  // The first import misses and leaves an entry, the second hits it. The expected side calls
  // import_record directly, so it never moves the counters.
  expect_same(cache.import(file, options), import_record(file, options));
  expect_same(cache.import(file, options), import_record(file, options));
  EXPECT_EQ(cache.misses(), 1);
  EXPECT_EQ(cache.hits(), 1);
  // A new object on the same directory counts from zero, so its hit can only come from what the
  // first one left on disk.
  ImportCache another_run(cache_dir);
  another_run.import(file, options);
  EXPECT_EQ(another_run.hits(), 1);

  // Each variant differs from `options` in one field, first the units, then the start. Both must
  // miss, which takes the count from 1 to 3.
  ImportOptions other = options;
  other.units = "m/s2";
  expect_same(cache.import(file, other), import_record(file, other));
  other = options;
  other.start = 0.5;
  expect_same(cache.import(file, other), import_record(file, other));
  EXPECT_EQ(cache.misses(), 3);

  dir.write("a.txt", columns(1500, 4.0));  // the same name, another content
  expect_same(cache.import(file, options), import_record(file, options));
  EXPECT_EQ(cache.misses(), 4);
  // One entry each for the first import, the other units, the other start and the new content: the
  // entry of the old content is not removed.
  EXPECT_EQ(entries(cache_dir), 4u);

  // A damaged entry is made again.
  for (const auto& e : fs::directory_iterator(cache_dir)) fs::resize_file(e.path(), 100);
  expect_same(cache.import(file, options), import_record(file, options));
  EXPECT_EQ(cache.misses(), 5);
  // The import after the damage wrote a good entry again, so this one hits. The count is 2 because
  // the hit of another_run was counted in its own object.
  cache.import(file, options);
  EXPECT_EQ(cache.hits(), 2);

  // An empty directory name turns the cache off: the record is still imported, but neither counter
  // moves.
  ImportCache none("");
  expect_same(none.import(file, options), import_record(file, options));
  EXPECT_EQ(none.hits() + none.misses(), 0);
}

TEST(ImportCache, ARunGivesTheSameRecordsWithTheCache) {
  ScratchDir dir;
  const std::string mseed =
      (fs::path(VELMO_SOURCE_DIR) / "examples/observed/EX.S01..HNX.mseed").string();
  std::string s = "title = \"cache\"\n" + test_support::medium_and_area();
  for (int i = 1; i <= 2; ++i)
    s += "\n[[site]]\nname = \"S" + std::to_string(i) + "\"\nlongitude = " +
         std::to_string(135.0 + 0.03 * i) + "\nlatitude = 35.02\nrecord = { file = '" + mseed +
         "', units = \"cm/s2\" }\namplification = 1.0\n";
  dir.write("s.toml", s + "\n[output]\nformats = [\"velmo\"]\nreport = false\n");
  const std::string toml = dir.path("s.toml").string();
  // Runs the same scenario into its own output directory and returns the text of records.dat, so
  // that the runs are compared byte for byte.
  auto run = [&](const std::string& out, const std::string& cache) {
    RunOptions o;
    o.scenario = toml;
    o.out = dir.path(out).string();
    o.import_cache = cache;
    std::ostringstream sout, serr;
    EXPECT_EQ(run_scenario(o, sout, serr, false), 0) << serr.str();
    return dir.read(out + "/records.dat");
  };
  const std::string plain = run("plain", "");
  EXPECT_EQ(run("first", dir.path("cache").string()), plain);
  EXPECT_EQ(entries(dir.path("cache")), 1u);  // both sites' record, imported once
  // This run finds the entry the first one left, so its records come by way of the cache.
  EXPECT_EQ(run("second", dir.path("cache").string()), plain);
}

}  // namespace
}  // namespace velmo
