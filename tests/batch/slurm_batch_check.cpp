// A small batch through --engine slurm --wait on a Slurm started by
// scripts/slurm-local (ctest runs this program under it; label "slurm"). Without
// a Slurm to talk to (SLURM_CONF unset) it skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "batch/process.h"
#include "tests/batch/batch_fixture.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::velmo_command;
using test_support::write_file;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SlurmBatch, DryRunWaitFailureAndResume) {
  if (!std::getenv("SLURM_CONF")) GTEST_SKIP() << "no Slurm: run under scripts/slurm-local";
  TempDir tmp;
  write_file(tmp.path() / "tiny.toml", test_support::tiny_scenario(1));
  const std::string dir = tmp / "scenarios", out = tmp / "out";
  ProcessResult r =
      velmo_command({"vary", tmp / "tiny.toml", "-o", dir, "--rupture-velocity", "2.6:3.0:3"});
  ASSERT_EQ(r.status, 0) << r.output;
  write_file(fs::path(dir) / "broken.toml", test_support::tiny_scenario(1, true));
  const std::vector<std::string> run = {"batch", "run",    dir, "--engine",        "slurm", "--out",
                                        out,     "--jobs", "2", "--cpus-per-task", "2"};
  auto with = [&](std::initializer_list<const char*> more) {
    std::vector<std::string> a = run;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  const fs::path script = fs::path(out) / ".batch" / "batch.sbatch";

  r = velmo_command(with({"--dry-run"}));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contains(read_file(script), "\n#SBATCH --array=1-4%2\n"));
  EXPECT_FALSE(fs::exists(fs::path(out) / "tiny-001"));

  r = velmo_command(with({"--wait"}));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "velmo batch: broken: failed: velmo run exited with status 1"))
      << r.output;
  EXPECT_TRUE(contains(r.output, "velmo batch: 3 of 4 runs finished")) << r.output;
  const nlohmann::json j =
      nlohmann::json::parse(read_file(fs::path(out) / "tiny-002" / "run.json"));
  EXPECT_EQ(j["status"], "finished");
  EXPECT_EQ(j["threads"], 2);  // from SLURM_CPUS_PER_TASK
  const auto kept = fs::last_write_time(fs::path(out) / "tiny-002" / "run.json");

  write_file(fs::path(dir) / "broken.toml", test_support::tiny_scenario(1));
  r = velmo_command(with({"--wait", "--resume"}));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contains(read_file(script), "\n#SBATCH --array=1%2\n"));  // broken alone
  EXPECT_TRUE(contains(r.output, "velmo batch: 1 of 1 runs finished")) << r.output;
  EXPECT_EQ(fs::last_write_time(fs::path(out) / "tiny-002" / "run.json"), kept);

  r = velmo_command(with({"--resume"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.output, "every run has finished")) << r.output;

  r = velmo_command({"batch", "summarize", out});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "4 runs finished, 0 not")) << r.output;
}

}  // namespace
}  // namespace velmo
