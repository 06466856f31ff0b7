// velmo batch run and velmo batch task: every scenario of a batch through
// `velmo run`, on GNU parallel or as a Slurm job array.
//
// Each run is one `velmo batch task`, which runs `velmo run SCENARIO --out
// OUT/NAME --threads T --import-cache OUT/.batch/import-cache` (and `--keep K` with
// --keep; the cache of imported records shared by the study's runs), keeps what it
// printed in OUT/.batch/logs/NAME.log and, when the run did not finish, writes
// OUT/NAME/error.txt (the exit status and velmo run's error, then that output) and
// exits with 1; a run stopped by a signal (to the task or to the run) gets the
// error.txt of an interrupted run (scenario_list.h) and the task exits with 128 + N.
// A task first removes the error.txt of an earlier attempt, so that a rerun starts
// from what `velmo run` itself left. velmo run gets SIGTERM if the task ends first.
//
// GNU parallel, run in OUT/.batch: `parallel --joblog joblog --jobs K --quote sh -c
// 'exec "$VELMO_BATCH_PROGRAM" batch task --out "$VELMO_BATCH_OUT" --list
// "$VELMO_BATCH_OUT/.batch/scenarios.txt" "$@"' velmo-batch-task --threads T --index {}
// :::: todo.txt`, todo.txt holding the scenario indices to run (with --resume those
// without a finished run.json, else all). No path of the user's (OUT, the scenarios,
// the program) is in parallel's command, whose {…} strings it would expand: the
// program and OUT come in the environment, the scenario by its index, and --hosts
// FILE is copied to OUT/.batch/hosts (--sshloginfile hosts, with --env for the two
// variables). Each run gets --threads = processors / K (at least 1) unless --threads
// is given. parallel ends with velmo batch run, however that ends (SIGTERM to it,
// which stops its runs).
//
// A batch holds OUT's lock (output_lock.h) from its start to its end, and the lock
// OUT/.batch/running, which on GNU parallel everything it starts holds too; a Slurm
// submission leaves the job's number in OUT/.batch/job, and a batch into that OUT is
// refused while the job is in Slurm's queue.
//
// Slurm: OUT/.batch/batch.sbatch, a job-array script (one task per scenario
// index, %M with --jobs, --cpus-per-task, each task's threads from
// SLURM_CPUS_PER_TASK) submitted with sbatch from OUT/.batch; with --resume only
// the scenarios without a finished run.json are in the array.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/scenario_list.h"

namespace velmo {

struct BatchRunOptions {
  std::string source;  // DIR_OR_LIST
  std::string engine;  // "parallel" or "slurm"
  std::string out;
  int jobs = 0;     // 0: parallel: processors; slurm: no limit
  int threads = 0;  // 0: processors / jobs (parallel)
  std::string hosts;
  bool resume = false, dry_run = false, wait = false;
  int cpus_per_task = 1;
  std::vector<std::string> sbatch_args;  // extra #SBATCH lines, e.g. --partition=x
  std::string velmo;                     // the program to run; "" = this one
  std::string keep;                      // --keep records|measures for every run; "" = the scenario's
  std::string arithmetic;                // --arithmetic exact|fast for every run; "" = the scenario's
};

// The command line; nullopt where --help was printed. A usage error is a ToolError
// (status 1) worded "<what>; see 'velmo batch run --help'".
std::optional<BatchRunOptions> parse_batch_run_options(const std::vector<std::string>& args);
// The checks of the options' combinations; throws ToolError.
void check_batch_run_options(const BatchRunOptions& o);

// The command lines and the job script (exposed for the tests).
inline constexpr const char* kBatchProgramVariable = "VELMO_BATCH_PROGRAM";
inline constexpr const char* kBatchOutVariable = "VELMO_BATCH_OUT";
std::vector<std::string> parallel_command(const BatchRunOptions& o, int threads);
// "VELMO_BATCH_PROGRAM=…", "VELMO_BATCH_OUT=…" for parallel and its tasks.
std::vector<std::string> parallel_environment(const BatchRunOptions& o, const std::string& velmo);
std::string array_option(const std::vector<int>& indices, int max_running);  // "1-3,7%2"
std::string slurm_script(const BatchRunOptions& o, const std::string& velmo,
                         const std::vector<int>& indices);
std::string shell_quote(const std::string& text);  // '…' with ' as '\''

int batch_run_main(const std::vector<std::string>& args);
int batch_task_main(const std::vector<std::string>& args);

}  // namespace velmo
