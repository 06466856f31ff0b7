// velmo batch summarize on run.json files that velmo run did not write: one line
// naming the file and the field, status 1, nothing written.
#include "batch/summarize.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "batch/commands.h"
#include "tests/batch/batch_fixture.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_quietly;
using test_support::TempDir;
using test_support::write_file;

TEST(Summarize, AHostileRunJsonIsOneLineAndStatusOne) {
  // The last but one case has no sites at all and still gets the message about status, so status
  // is read before the sites are asked for.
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
    // A fresh directory for each case, so that a summary found below can come from this case
    // alone.
    TempDir tmp;
    write_file(tmp.path() / "out" / "r1" / "run.json", c.run_json);
    const auto r = run_quietly([&] { return batch_main({"summarize", tmp / "out"}); });
    EXPECT_EQ(r.status, 1);
    // The whole of stderr is compared, not searched: a second line or a missing line end would
    // fail too.
    EXPECT_EQ(r.err, "velmo batch summarize: " + (tmp.path() / "out" / "r1" / "run.json").string() +
                         ": " + c.field + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "out" / "summary"));
  }
}

// A run velmo run made (keeping measures), then changed as a careless user or an
// attacker would: summarize follows only the files velmo writes, in the run's folder,
// refuses a missing value or a site named twice, and says so in one line with
// status 1, writing nothing.
TEST(Summarize, ATamperedRunIsRefusedWithStatusOne) {
  TempDir tmp;
  write_file(tmp.path() / "tiny.toml", test_support::tiny_scenario(2));
  const fs::path base = tmp.path() / "base";
  // One real run serves all the cases: its run.json and measures.csv are held as text and each
  // case changes a copy. --keep measures makes it keep the measures.csv that the cases edit.
  const ProcessResult made = test_support::velmo_command(
      {"run", tmp / "tiny.toml", "--out", (base / "r1").string(), "--keep", "measures"});
  ASSERT_EQ(made.status, 0) << made.output;
  const nlohmann::json run = nlohmann::json::parse(read_file(base / "r1" / "run.json"));
  const std::string measures = read_file(base / "r1" / "measures.csv");
  // A file outside the run's folder for the changed runs to point at; its "root:" is what must not
  // turn up in a message.
  write_file(tmp.path() / "secret", "root:*:2:secret\n");
  const std::string secret = tmp / "secret";

  // Returns a function that writes the changed run.json into a given folder. It captures by value,
  // so it holds its own copy of `change` after this call returns, and each use starts again from
  // the unchanged run.
  auto with_json = [&](const std::function<void(nlohmann::json&)>& change) {
    return [=](const fs::path& dir) {
      nlohmann::json j = run;
      change(j);
      write_file(dir / "run.json", j.dump(2));
    };
  };
  // measures.csv with the first of S1's cells in `column` (0: site) replaced.
  auto with_cell = [&](int column, const std::string& value) {
    return [=](const fs::path& dir) {
      std::string text = measures;
      // Searching with the line break finds a row that starts with S1; + 1 steps over the break to
      // the first character of column 0.
      std::size_t at = text.find("\nS1,") + 1;
      // Each turn passes one comma: column 3 passes site, record and kind and lands on pga. Commas
      // inside quotes are not told apart, so the cells before the column must have none.
      for (int c = 0; c < column; ++c) at = text.find(',', at) + 1;
      // A row's last cell ends at the line break, not at a comma.
      const std::size_t end = text.find_first_of(",\n", at);
      write_file(dir / "measures.csv", text.replace(at, end - at, value));
    };
  };
  // The records cases cover a run.json with "measures" and one without. "../r1/records.dat" leads
  // back into the run's own folder and is refused all the same: the name itself has to match.
  const struct {
    const char* name;
    std::function<void(const fs::path&)> change;
    std::string message;  // after "velmo batch summarize: OUT/r1/"
  } cases[] = {
      {"records outside the folder", with_json([&](nlohmann::json& j) { j["records"] = secret; j.erase("measures"); }),
       "run.json: records: \"" + secret + "\": \"records.dat\" (in the run's folder) was expected"},
      {"records up the tree", with_json([](nlohmann::json& j) { j["records"] = "../r1/records.dat"; }),
       "run.json: records: \"../r1/records.dat\": \"records.dat\" (in the run's folder) was expected"},
      {"measures outside the folder", with_json([&](nlohmann::json& j) { j["measures"] = secret; }),
       "run.json: measures: \"" + secret + "\": \"measures.csv\" (in the run's folder) was expected"},
      {"measures.csv a link out", [&](const fs::path& dir) {
         // The old file must go first, as create_symlink does not replace one. The link bears the
         // expected name, so a check of names alone would let it through; the file's type has to
         // be looked at.
         fs::remove(dir / "measures.csv");
         fs::create_symlink(secret, dir / "measures.csv");
       }, "measures.csv: not a regular file"},
      {"measures.csv missing", [](const fs::path& dir) { fs::remove(dir / "measures.csv"); },
       "measures.csv: no such file"},
      {"run.json a folder", [](const fs::path& dir) {
         fs::remove(dir / "run.json");
         fs::create_directory(dir / "run.json");
       }, "run.json: not a regular file"},
      {"an empty pga", with_cell(3, ""), "measures.csv:2: pga: empty, a number was expected (site S1)"},
      {"an empty psa", with_cell(9, ""), "measures.csv:2: psa(0.02): empty, a number was expected (site S1)"},
      {"a site twice", with_json([](nlohmann::json& j) { j["sites"][1]["name"] = "S1"; }),
       "run.json: sites[1].name: \"S1\" is also sites[0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path case_dir = tmp.path() / c.name;
    fs::create_directories(case_dir / "out");
    // Copies the contents of base into the existing out, giving out/r1; base stays as it was for
    // the next case. The change has to come after the copy, which would otherwise meet files
    // already there.
    fs::copy(base, case_dir / "out", fs::copy_options::recursive);
    c.change(case_dir / "out" / "r1");
    const auto r = run_quietly([&] { return batch_main({"summarize", (case_dir / "out").string()}); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "velmo batch summarize: " + (case_dir / "out" / "r1").string() + "/" + c.message + "\n");
    EXPECT_EQ(r.err.find("root:"), std::string::npos);  // nothing of the file named
    EXPECT_EQ(r.out, "");
    // A refused run leaves not even an empty summary folder.
    EXPECT_FALSE(fs::exists(case_dir / "out" / "summary"));
  }

  // A site named as a formula: written so that a spreadsheet shows it as text, and
  // read back as it was.
  const fs::path formula = tmp.path() / "formula";
  fs::create_directories(formula / "out");
  fs::copy(base, formula / "out", fs::copy_options::recursive);
  // The name is changed in both files, so that the site of run.json still finds its row. The CSV
  // form has an apostrophe in front, inner quotes doubled and quotes around the whole; read back,
  // it must equal the plain name in run.json.
  with_json([](nlohmann::json& j) { j["sites"][0]["name"] = "=HYPERLINK(\"x\")"; })(formula / "out" / "r1");
  with_cell(0, "\"'=HYPERLINK(\"\"x\"\")\"")(formula / "out" / "r1");
  const auto r = run_quietly([&] { return batch_main({"summarize", (formula / "out").string()}); });
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string summary = read_file(formula / "out" / "summary" / "summary.csv");
  // The empty cell after pga is the period, which PGA does not have; the 1 is the number of runs.
  EXPECT_NE(summary.find("\n\"'=HYPERLINK(\"\"x\"\")\",pga,,1,"), std::string::npos) << summary;
  EXPECT_NE(read_file(formula / "out" / "summary" / "values.csv").find("\nr1,\"'=HYPERLINK("),
            std::string::npos);
}

// A study's own runs: what else OUT holds is not summarised with them.
TEST(Summarize, OnlyTheRunsOfTheBatchsList) {
  TempDir tmp;
  write_file(tmp.path() / "tiny.toml", test_support::tiny_scenario(1));
  const fs::path out = tmp.path() / "out";
  // Two finished runs and, below, a failed one in the same OUT, of which the list names just
  // "mine".
  for (const char* name : {"mine", "old"}) {
    const ProcessResult made = test_support::velmo_command(
        {"run", tmp / "tiny.toml", "--out", (out / name).string(), "--keep", "measures"});
    ASSERT_EQ(made.status, 0) << made.output;
  }
  write_file(out / "gone" / "error.txt", "velmo run exited with status 1: x\n");
  // The last part of the path without .toml is the run's name; the scenario file itself does not
  // exist here.
  write_file(out / ".batch" / "scenarios.txt", "/s/mine.toml\n");
  const auto r = run_quietly([&] { return batch_main({"summarize", out.string()}); });
  ASSERT_EQ(r.status, 0) << r.err;
  // "old" is not counted as finished, nor "gone" among those that are not.
  EXPECT_EQ(r.out, "velmo batch summarize: 1 runs finished, 0 not; " +
                       (out / "summary" / "index.html").string() + "\n");
  EXPECT_EQ(read_file(out / "summary" / "runs.csv"), "run,status,detail\nmine,finished,\n");

  // A list changed by hand to lead out of OUT.
  write_file(out / ".batch" / "scenarios.txt", "/s/mine.toml\n/s/..\n");
  const auto refused = run_quietly([&] { return batch_main({"summarize", out.string()}); });
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "velmo batch summarize: " + (out / ".batch" / "scenarios.txt").string() +
                             ":2: \"..\": not the name of a run\n");
}

}  // namespace
}  // namespace velmo
