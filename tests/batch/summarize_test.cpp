// velmo batch summarize on run.json files that velmo run did not write: one line
// naming the file and the field, status 1, nothing written.
#include "batch/summarize.h"

#include <gtest/gtest.h>

#include "batch/commands.h"
#include "tests/batch/batch_fixture.h"

namespace velmo {
namespace {

using test_support::run_quietly;
using test_support::TempDir;
using test_support::write_file;

TEST(Summarize, AHostileRunJsonIsOneLineAndStatusOne) {
  // Each expected text quotes the offending value as JSON, so the string "2" keeps its quotes and
  // cannot be taken for the number 2. The last case also lacks distance_km and records, yet
  // components is the field to be named.
  const struct {
    const char* name;
    const char* run_json;
    std::string field;  // after "OUT/r1/run.json: "
  } cases[] = {
      {"null distance",
       R"({"status": "finished", "records": "records.dat",
           "sites": [{"name": "A", "distance_km": null, "components": 1}]})",
       "sites[0].distance_km: a number was expected, found null"},
      {"status not a string", R"({"status": ["finished"], "sites": []})",
       "status: a string was expected, found [\"finished\"]"},
      {"status a number", R"({"status": 0})", "status: a string was expected, found 0"},
      {"components a text", R"({"status": "finished", "sites": [{"name": "A", "components": "2"}]})",
       "sites[0].components: an integer was expected, found \"2\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    write_file(tmp.path() / "out" / "r1" / "run.json", c.run_json);
    const auto r = run_quietly([&] { return batch_main({"summarize", tmp / "out"}); });
    EXPECT_EQ(r.status, 1);
    // Compared whole and not searched for a part, so that a second line of error would fail the
    // test too.
    EXPECT_EQ(r.err, "velmo batch summarize: " + (tmp.path() / "out" / "r1" / "run.json").string() +
                         ": " + c.field + "\n");
    EXPECT_EQ(r.out, "");
    // Were the summary directory made before every run.json had been read, it would be left behind
    // here.
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "out" / "summary"));
  }
}

}  // namespace
}  // namespace velmo
