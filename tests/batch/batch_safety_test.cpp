// velmo batch run under attack and misuse: hostile folder names on GNU parallel,
// two batches into one OUT, a batch killed or interrupted, a Slurm job still running,
// --resume after runs were deleted or damaged, another study into an existing OUT.
// Each case is a row of what was found to go wrong and what must hold instead.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "batch/process.h"
#include "batch/scenario_list.h"
#include "tests/batch/batch_fixture.h"

extern char** environ;

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::have_parallel;
using test_support::contains;
using test_support::read_file;
using test_support::TempDir;
using test_support::velmo_command;
using test_support::write_file;

bool wait_for(const std::function<bool()>& done, int tenths = 300) {
  for (int i = 0; i < tenths && !done(); ++i) ::usleep(100000);
  return done();
}

// A process that is gone or only a zombie.
bool ended(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = stat.rfind(')');
  return paren == std::string::npos || (paren + 2 < stat.size() && stat[paren + 2] == 'Z');
}

void make_program(const fs::path& p, const std::string& text) {
  write_file(p, text);
  ::chmod(p.c_str(), 0755);
}

// The built velmo started in the background, its output and errors in a file.
class Background {
 public:
  Background(std::vector<std::string> args, const fs::path& output) : output_(output) {
    args.insert(args.begin(), VELMO_BINARY);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  pid_t pid() const { return pid_; }
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }
  std::string output() const { return read_file(output_); }

 private:
  fs::path output_;
  pid_t pid_ = -1;
  int status_ = -1;
};

std::vector<pid_t> pids_in(const fs::path& file) {
  std::vector<pid_t> pids;
  std::istringstream in(read_file(file));
  for (long p; in >> p;) pids.push_back(static_cast<pid_t>(p));
  return pids;
}

// A stand-in for velmo that a batch starts as its task: it notes its pid and sleeps;
// as a run does, it ends a while (a second) after SIGTERM.
fs::path sleeping_velmo(const fs::path& dir) {
  const fs::path p = dir / "sleeping-velmo";
  make_program(p, "#!/bin/sh\necho $$ >> '" + (dir / "pids").string() +
                      "'\nsleep 60 & trap 'kill $!; sleep 1; exit 143' TERM\nwait\n");
  return p;
}

// Scenario files that nothing reads (the task is a stand-in).
fs::path placeholder_scenarios(const fs::path& dir, int n) {
  for (int i = 1; i <= n; ++i) write_file(dir / ("s" + std::to_string(i) + ".toml"), "\n");
  return dir;
}

// A batch of `n` placeholder scenarios in DIR/sc into DIR/out, two at a time, on
// sleeping stand-ins; null (and a failure) when its two runs did not start.
std::unique_ptr<Background> sleeping_batch(const fs::path& dir, int n) {
  const fs::path scenarios = placeholder_scenarios(dir / "sc", n);
  const std::string velmo = sleeping_velmo(dir).string();
  auto batch = std::make_unique<Background>(
      std::vector<std::string>{"batch", "run", scenarios.string(), "--engine", "parallel", "--out",
                               (dir / "out").string(), "--jobs", "2", "--velmo", velmo},
      dir / "batch.txt");
  if (wait_for([&] { return pids_in(dir / "pids").size() == 2; })) return batch;
  ADD_FAILURE() << "the batch's runs did not start: " << batch->output();
  return nullptr;
}

// Folder names that GNU parallel would read as its own: replacement strings, a Perl
// expression, input separators; and a shell's quotes and command substitution. Each
// is in every path of the batch: the scenarios' folder, OUT and the program's.
TEST(BatchSafety, HostileNamesOnParallelStayNames) {
  if (!have_parallel()) GTEST_SKIP() << "GNU parallel is not installed";
  const char* names[] = {"{}", "{=system(\"touch pwned\")=}", "{1}", " ::: x :::: y",
                         "it's \"q\"", "$(touch pwned)`touch pwned`", "{#}{%}{.}{3}{==}",
                         "{}{=$_=\"\"=}::: {1}'$(touch pwned)\""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    TempDir tmp;
    const fs::path top = tmp.path() / ("p" + std::string(name));
    const fs::path scenarios = top / ("s" + std::string(name)), out = top / ("o" + std::string(name));
    const fs::path program = top / ("v" + std::string(name));
    write_file(scenarios / "a.toml", test_support::tiny_scenario(1));
    fs::create_symlink(VELMO_BINARY, program);
    const ProcessResult r = velmo_command({"batch", "run", scenarios.string(), "--engine",
                                           "parallel", "--out", out.string(), "--jobs", "1",
                                           "--velmo", program.string()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "1 of 1 runs finished in " + out.string() + "\n")) << r.output;
    EXPECT_EQ(run_status(out / "a").state, RunState::Finished);
    // Nothing ran from a name, and nothing was written outside OUT.
    std::vector<std::string> top_entries;
    for (const auto& e : fs::directory_iterator(top)) top_entries.push_back(e.path().filename());
    std::sort(top_entries.begin(), top_entries.end());
    EXPECT_EQ(top_entries, (std::vector<std::string>{"o" + std::string(name), "s" + std::string(name),
                                                     "v" + std::string(name)}));
    for (const auto& e : fs::recursive_directory_iterator(tmp.path()))
      EXPECT_NE(e.path().filename(), "pwned") << e.path();
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
  }
}

// Two batches into one OUT: the second is refused at once, naming the first.
TEST(BatchSafety, OneBatchAtATimeInAnOut) {
  if (!have_parallel()) GTEST_SKIP() << "GNU parallel is not installed";
  TempDir tmp;
  const fs::path dir = tmp.path() / "sc", out = tmp.path() / "out";
  const auto started = sleeping_batch(tmp.path(), 2);
  ASSERT_TRUE(started);
  const Background& first = *started;
  const ProcessResult second = velmo_command({"batch", "run", dir.string(), "--engine", "parallel",
                                              "--out", out.string(), "--resume"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.output, "velmo batch run: " + out.string() + ": being written by another velmo (pid " +
                               std::to_string(first.pid()) + "); nothing written\n");
  ::kill(first.pid(), SIGTERM);
  EXPECT_EQ(started->wait(), 128 + SIGTERM) << first.output();
}

// Killed (SIGKILL), a batch takes GNU parallel and its runs with it; while they end,
// the next batch into that OUT is refused.
TEST(BatchSafety, ParallelAndItsRunsEndWithAKilledBatch) {
  if (!have_parallel()) GTEST_SKIP() << "GNU parallel is not installed";
  TempDir tmp;
  const auto started_batch = sleeping_batch(tmp.path(), 3);
  ASSERT_TRUE(started_batch);
  Background& batch = *started_batch;
  const std::string children = read_file("/proc/" + std::to_string(batch.pid()) + "/task/" +
                                         std::to_string(batch.pid()) + "/children");
  std::vector<pid_t> started = pids_in(tmp.path() / "pids");
  const pid_t parallel = static_cast<pid_t>(std::atol(children.c_str()));
  ASSERT_GT(parallel, 0) << children;
  started.push_back(parallel);
  ::kill(batch.pid(), SIGKILL);
  EXPECT_EQ(batch.wait(), 128 + SIGKILL);
  const fs::path out = tmp.path() / "out";
  const std::vector<std::string> resume = {"batch", "run", tmp / "sc", "--engine", "parallel",
                                           "--out", out.string(), "--resume", "--velmo", "/bin/true"};
  ProcessResult r = velmo_command(resume);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "velmo batch run: " + out.string() + ": runs of an earlier batch are still "
                          "ending; nothing written (the same command again once they have)\n");
  for (pid_t p : started) EXPECT_TRUE(wait_for([&] { return ended(p); }, 150)) << "pid " << p;
  EXPECT_EQ(pids_in(tmp.path() / "pids").size(), 2u);  // and no third run started
  r = velmo_command(resume);
  EXPECT_TRUE(contains(r.output, "velmo batch: 0 of 3 runs finished")) << r.output;
}

// Ctrl-C: the interruption's line alone; the runs it stopped are interrupted, to be
// resumed, not failed.
TEST(BatchSafety, AnInterruptedBatchSaysSoOnceAndItsRunsAreToBeResumed) {
  if (!have_parallel()) GTEST_SKIP() << "GNU parallel is not installed";
  TempDir tmp;
  const fs::path dir = tmp.path() / "sc", out = tmp.path() / "out";
  write_file(dir / "fast.toml", test_support::tiny_scenario(1));
  write_file(dir / "slow.toml", test_support::tiny_scenario(1));
  // velmo itself, but its run of slow.toml only sleeps until stopped, as a run does.
  const fs::path wrapper = tmp.path() / "velmo-wrapper";
  make_program(wrapper, "#!/bin/sh\nif [ \"$1\" = batch ]; then exec '" + std::string(VELMO_BINARY) +
                            "' \"$@\" --velmo \"$0\"; fi\ncase \"$2\" in *fast*) exec '" +
                            VELMO_BINARY + "' \"$@\";; esac\necho $$ >> '" +
                            (tmp.path() / "pids").string() +
                            "'\ntrap 'kill $!; echo \"velmo run: interrupted (SIGTERM); nothing "
                            "written\"; exit 143' TERM INT\nsleep 60 & wait\n");
  Background batch({"batch", "run", dir.string(), "--engine", "parallel", "--out", out.string(),
                    "--jobs", "2", "--velmo", wrapper.string()},
                   tmp.path() / "batch.txt");
  ASSERT_TRUE(wait_for([&] {
    return pids_in(tmp.path() / "pids").size() == 1 && run_status(out / "fast").state == RunState::Finished;
  }));
  ::usleep(600000);  // the fast run's end seen by the progress
  ::kill(batch.pid(), SIGINT);
  EXPECT_EQ(batch.wait(), 128 + SIGINT);
  const std::string said = batch.output();
  EXPECT_FALSE(contains(said, "parallel ended")) << said;
  EXPECT_FALSE(contains(said, "slow failed")) << said;
  EXPECT_TRUE(contains(said, "velmo batch run: interrupted (SIGINT); the runs that did not finish "
                             "are rerun by the same command with --resume\n"))
      << said;
  const RunStatus slow = run_status(out / "slow");
  EXPECT_EQ(slow.state, RunState::Interrupted) << slow.detail;
  EXPECT_EQ(slow.detail, "interrupted by SIGTERM; to be resumed (--resume runs it again)");

  const ProcessResult r = velmo_command({"batch", "summarize", out.string()});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "velmo batch summarize: slow: interrupted by SIGTERM; to be resumed"))
      << r.output;
  EXPECT_TRUE(contains(read_file(out / "summary" / "runs.csv"), "\nslow,interrupted,")) << r.output;
  EXPECT_TRUE(contains(read_file(out / "summary" / "index.html"), "<td class=\"t\">interrupted</td><td>1</td><td class=\"t\">slow: to be resumed"));
}

// --resume reruns what run.json does not say finished: a deleted run folder, a
// damaged run.json; a line names only files that are there.
TEST(BatchSafety, ResumeDecidesFromEachRunJson) {
  if (!have_parallel()) GTEST_SKIP() << "GNU parallel is not installed";
  TempDir tmp;
  const std::string dir = tmp / "scenarios", out = tmp / "out";
  ProcessResult r = test_support::tiny_study(tmp, dir);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> run = {"batch", "run", dir, "--engine", "parallel", "--out", out, "--jobs", "3"};
  r = velmo_command(run);
  ASSERT_EQ(r.status, 0) << r.output;
  const fs::path o(out);
  const auto kept = fs::last_write_time(o / "tiny-003" / "run.json");
  fs::remove_all(o / "tiny-001");
  write_file(o / "tiny-002" / "run.json", "{");

  std::vector<std::string> resume = run;
  resume.push_back("--resume");
  r = velmo_command(resume);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(run_status(o / "tiny-001").state, RunState::Finished);
  // The damaged run is run again; velmo run keeps the file it did not write as it is.
  EXPECT_TRUE(contains(r.output, "velmo batch: tiny-002: failed: velmo run exited with status 1: ")) << r.output;
  EXPECT_TRUE(contains(r.output, "(" + out + "/tiny-002/error.txt)\n")) << r.output;
  EXPECT_EQ(read_file(o / "tiny-002" / "run.json"), "{");
  EXPECT_TRUE(contains(r.output, "velmo batch: 2 of 3 runs finished")) << r.output;
  EXPECT_EQ(fs::last_write_time(o / "tiny-003" / "run.json"), kept);
  EXPECT_TRUE(contains(r.output, "/2 ")) << r.output;  // the progress counts this attempt's 2 runs

  // A run left without error.txt (its task never ran): the line names run.json.
  fs::remove(o / "tiny-002" / "error.txt");
  resume.insert(resume.end(), {"--velmo", "/bin/true"});
  r = velmo_command(resume);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "velmo batch: tiny-002: failed: " + out +
                                     "/tiny-002/run.json:1: not valid JSON (" + out +
                                     "/tiny-002/run.json)\n"))
      << r.output;
  EXPECT_FALSE(contains(r.output, "error.txt")) << r.output;
}

// An OUT holds one batch: another list is refused without --resume, and with --resume
// unless it only adds scenarios at the end.
TEST(BatchSafety, AnotherStudyIntoAnExistingOutIsRefused) {
  if (!have_parallel()) GTEST_SKIP() << "GNU parallel is not installed";
  TempDir tmp;
  const fs::path a = placeholder_scenarios(tmp.path() / "a", 2), out = tmp.path() / "out";
  const fs::path b = placeholder_scenarios(tmp.path() / "b", 1);
  auto batch = [&](const fs::path& dir, bool resume) {
    std::vector<std::string> args = {"batch", "run", dir.string(), "--engine", "parallel",
                                      "--out", out.string(), "--velmo", "/bin/true"};
    if (resume) args.push_back("--resume");
    return velmo_command(args);
  };
  ASSERT_FALSE(contains(batch(a, false).output, "nothing written"));
  const std::string list = read_file(out / ".batch" / "scenarios.txt");
  const std::string refused = "velmo batch run: " + out.string() + ": holds the runs of other scenarios (" +
                              (out / ".batch" / "scenarios.txt").string() + ")";
  ProcessResult r = batch(b, false);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, refused + "; run into a new OUT, or add --resume to add scenarios at the end; "
                                "nothing written\n");
  r = batch(b, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, refused + "; --resume may only add scenarios at the end of the list; nothing written\n");
  EXPECT_EQ(read_file(out / ".batch" / "scenarios.txt"), list);
  // The same list again, and one more scenario at its end with --resume.
  EXPECT_FALSE(contains(batch(a, false).output, "nothing written"));
  write_file(a / "s3.toml", "\n");
  r = batch(a, true);
  EXPECT_FALSE(contains(r.output, "nothing written")) << r.output;
  EXPECT_TRUE(contains(r.output, "0 of 3 runs finished")) << r.output;
}

// Slurm, with stand-ins for sbatch, squeue and scancel: a batch into an OUT whose job
// is still in the queue is refused; one interrupted while it waits cancels its job.
TEST(BatchSafety, ASlurmJobStillRunningIsNeverRunTwice) {
  TempDir tmp;
  const fs::path bin = tmp.path() / "bin", log = tmp.path() / "calls";
  const std::string note = "echo \"$(basename \"$0\") $*\" >> '" + log.string() + "'\n";
  make_program(bin / "sbatch", "#!/bin/sh\n" + note +
                                   "echo 77\ncase \" $* \" in *' --wait '*) sleep 60 & trap \"kill $!; exit 1\" TERM INT; "
                                   "wait;; esac\n");
  make_program(bin / "scancel", "#!/bin/sh\n" + note);
  // The queue lists job 77 while the file "queued" exists.
  make_program(bin / "squeue", "#!/bin/sh\n" + note + "if [ -e '" + (tmp.path() / "queued").string() +
                                   "' ]; then echo 77_1; else echo 'slurm_load_jobs error: Invalid "
                                   "job id specified' >&2; exit 1; fi\n");
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", (bin.string() + ":" + saved).c_str(), 1);
  const fs::path dir = placeholder_scenarios(tmp.path() / "sc", 2), out = tmp.path() / "out";
  const std::vector<std::string> run = {"batch", "run", dir.string(), "--engine", "slurm", "--out",
                                        out.string()};

  ProcessResult r = velmo_command(run);  // submitted; the job's number is kept
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(out / ".batch" / "job"), "77\n");
  write_file(tmp.path() / "queued", "");
  std::vector<std::string> resume = run;
  resume.push_back("--resume");
  r = velmo_command(resume);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "velmo batch run: " + out.string() +
                          ": Slurm job 77 is still running runs of this batch; wait for its end "
                          "(squeue --jobs 77) or cancel it (scancel 77); nothing written\n");
  EXPECT_EQ(read_file(log), "sbatch --parsable batch.sbatch\nsqueue --noheader --jobs 77 --format %i\n");

  // Out of the queue: forgotten, and submitted again; interrupted while it waits,
  // the job is cancelled.
  fs::remove(tmp.path() / "queued");
  fs::remove(log);
  resume.push_back("--wait");
  Background waiting(resume, tmp.path() / "waiting.txt");
  ASSERT_TRUE(wait_for([&] { return contains(read_file(log), "sbatch --parsable --wait"); }));
  ASSERT_TRUE(wait_for([&] { return fs::exists(out / ".batch" / "job"); }));
  ::kill(waiting.pid(), SIGTERM);
  EXPECT_EQ(waiting.wait(), 128 + SIGTERM);
  EXPECT_TRUE(contains(read_file(log), "scancel 77\n")) << read_file(log);
  EXPECT_EQ(waiting.output(),
            "velmo batch run: interrupted (SIGTERM); job 77 cancelled; the runs that did not finish "
            "are rerun by the same command with --resume once it has left the queue\n");
  EXPECT_EQ(read_file(out / ".batch" / "job"), "77\n");
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace velmo
