// A small batch through --engine slurm --wait on a Slurm started by
// scripts/slurm-local (ctest runs this program under it; label "slurm"). Without
// a Slurm to talk to (SLURM_CONF unset) it skips.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>

#include "batch/process.h"
#include "batch/scenario_list.h"
#include "tests/batch/batch_fixture.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::contains;
using test_support::read_file;
using test_support::TempDir;
using test_support::velmo_command;
using test_support::write_file;

TEST(SlurmBatch, DryRunWaitFailureAndResume) {
  if (!std::getenv("SLURM_CONF")) GTEST_SKIP() << "no Slurm: run under scripts/slurm-local";
  TempDir tmp;
  const std::string dir = tmp / "scenarios", out = tmp / "out";
  ProcessResult r = test_support::tiny_study(tmp, dir);
  ASSERT_EQ(r.status, 0) << r.output;
  write_file(fs::path(dir) / "broken.toml", test_support::tiny_scenario(1, true));
  // Arguments shared by the steps below; they differ in the flags that with() appends. Since
  // with() works on a copy, a --dry-run or --wait given to one step does not carry over to the
  // next.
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
  // Three scenarios of the study and the broken one make indices 1 to 4; %2 is Slurm's limit on
  // how many tasks of the array run at once.
  EXPECT_TRUE(contains(read_file(script), "\n#SBATCH --array=1-4%2\n"));
  // The dry run writes the script but starts no run, so the --wait step below begins with nothing
  // finished.
  EXPECT_FALSE(fs::exists(fs::path(out) / "tiny-001"));

  r = velmo_command(with({"--wait"}));
  // One failed run is enough for status 1, although the other three finish.
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "velmo batch: broken: failed: velmo run exited with status 1"))
      << r.output;
  EXPECT_TRUE(contains(r.output, "velmo batch: 3 of 4 runs finished")) << r.output;
  const nlohmann::json j =
      nlohmann::json::parse(read_file(fs::path(out) / "tiny-002" / "run.json"));
  EXPECT_EQ(j["status"], "finished");
  EXPECT_EQ(j["threads"], 2);  // from SLURM_CPUS_PER_TASK
  // Taken before the resume: a rerun could write the same content again, so the time of writing is
  // what tells a kept run from a repeated one.
  const auto kept = fs::last_write_time(fs::path(out) / "tiny-002" / "run.json");

  // Same file name, so the mended scenario belongs to the run that failed and --resume picks it
  // up.
  write_file(fs::path(dir) / "broken.toml", test_support::tiny_scenario(1));
  r = velmo_command(with({"--wait", "--resume"}));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contains(read_file(script), "\n#SBATCH --array=1%2\n"));  // broken alone
  // The count is of this submission, 4 − 3 = 1 run, not of the whole study; summarize below counts
  // all four.
  EXPECT_TRUE(contains(r.output, "velmo batch: 1 of 1 runs finished")) << r.output;
  EXPECT_EQ(fs::last_write_time(fs::path(out) / "tiny-002" / "run.json"), kept);

  r = velmo_command(with({"--resume"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.output, "every run has finished")) << r.output;

  r = velmo_command({"batch", "summarize", out});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "4 runs finished, 0 not")) << r.output;
}

// A task stopped by SIGTERM half-way (what Slurm sends every process of a job at its
// time limit or at a preemption): its run is left unfinished, never finished, with no
// temporary directory, and --resume submits it again.
TEST(SlurmBatch, ATaskStoppedBySigtermLeavesItsRunUnfinished) {
  if (!std::getenv("SLURM_CONF")) GTEST_SKIP() << "no Slurm: run under scripts/slurm-local";
  TempDir tmp;
  // Two sites of some seconds each, so that the signal comes between them.
  std::string slow = test_support::tiny_scenario(2);
  // Replaces the key and its one digit 2, which gives 80 × 80 = 6400 elements in place of 2 × 2 =
  // 4. The scenario text must hold these exact words: a find that misses returns npos, and replace
  // then throws.
  for (const char* key : {"elements_along_strike = ", "elements_along_dip = "})
    slow.replace(slow.find(std::string(key) + "2"), std::string(key).size() + 1, key + std::string("80"));
  slow.replace(slow.find("superposition = 2"), 17, "superposition = 10");
  const std::string dir = tmp / "scenarios", out = tmp / "out";
  write_file(fs::path(dir) / "slow.toml", slow);
  // Without --wait the command returns once the job is submitted, which leaves the test free to
  // signal it while it runs.
  const std::vector<std::string> run = {"batch", "run", dir, "--engine", "slurm", "--out", out};
  ProcessResult r = velmo_command(run);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string tag = "velmo batch: job ";
  ASSERT_TRUE(contains(r.output, tag)) << r.output;
  // The job's number is the text between the tag and the next comma: "velmo batch: job 12, ..."
  // gives "12".
  const std::string job = r.output.substr(r.output.find(tag) + tag.size(),
                                          r.output.find(',', r.output.find(tag)) -
                                              r.output.find(tag) - tag.size());
  const fs::path log = fs::path(out) / ".batch" / "logs" / "slow.log";
  // Polls every 0.1 s, at most 1200 times, so about two minutes. The last call of done() counts a
  // condition that came true during the final sleep.
  auto wait_for = [](const std::function<bool()>& done) {
    for (int i = 0; i < 1200 && !done(); ++i) ::usleep(100000);
    return done();
  };
  ASSERT_TRUE(wait_for([&] {
    return fs::exists(log) && contains(read_file(log), "site 1/2 S1 done");
  })) << "the run's first site did not end";
  ProcessOptions quiet;
  quiet.capture = quiet.capture_error = true;
  // "_1" is the array's first task, the one scenario here. --full makes scancel signal the batch
  // script and its children too, not the job steps alone.
  r = run_process({"scancel", "--signal=TERM", "--full", job + "_1"}, quiet);
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(wait_for([&] {
    // -h drops squeue's header, so blank output means that the job has left the queue. The checks
    // below must wait for this, as the task may still be clearing up after the signal.
    return run_process({"squeue", "-h", "-j", job}, quiet).output.find_first_not_of(" \n") ==
           std::string::npos;
  })) << "the job did not end";

  const fs::path run_dir = fs::path(out) / "slow";
  EXPECT_NE(run_status(run_dir).state, RunState::Finished);
  EXPECT_FALSE(fs::exists(run_dir / "run.json"));
  EXPECT_TRUE(contains(read_file(log), "interrupted (SIGTERM)")) << read_file(log);
  for (const auto& e : fs::recursive_directory_iterator(out))
    EXPECT_FALSE(contains(e.path().filename().string(), "velmo-tmp")) << e.path();
  // --dry-run shows what a resume would submit without leaving another long job in the queue when
  // the test ends.
  std::vector<std::string> resume = run;
  resume.insert(resume.end(), {"--resume", "--dry-run"});
  r = velmo_command(resume);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "(1 tasks)")) << r.output;
}

}  // namespace
}  // namespace velmo
