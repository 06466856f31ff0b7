/*
 * Runs the scenarios of a folder or list as separate velmo run processes, on GNU parallel or as a
 * Slurm job array, and reports which ones finished. batch_run_main parses the options, locks OUT,
 * compares the scenarios with the stored list, writes OUT/.batch/scenarios.txt and hands the
 * indices still to run to run_on_parallel or run_on_slurm. Either engine then calls "velmo batch
 * task" for an index, and batch_task_main finds its scenario by line number in that list, so lines
 * must keep their places while tasks can start. Batch and tasks share files, not memory:
 * report_runs judges a run by run_status of its directory, not by the engine's exit status.
 */
#include "batch/batch_run.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "cli/command_line.h"
#include "tool/command_main.h"
#include "tool/number_text.h"
#include "tool/interruption.h"
#include "tool/arithmetic_mode.h"
#include "tool/keep_mode.h"
#include "tool/tool_error.h"
#include "tool/atomic_file.h"
#include "tool/marked_directory.h"
#include "tool/output_lock.h"
#include "batch/option_value.h"
#include "batch/process.h"
#include "batch/study_progress.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

int parse_positive(const std::string& option, const std::string& text) {
  int n = 0;
  // from_chars takes no leading blank or plus sign and reports overflow in ec. Comparing end with
  // the text's end refuses trailing characters: "4x" stops after the 4 and is an error, as are ""
  // and "0".
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 1)
    throw ToolError(option + ": " + text + ": a whole number of at least 1 was expected");
  return n;
}

// A file that cannot be opened reads as "", without an exception; callers that must tell the two
// apart check the file first, as batch_run_main does for the hosts file.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr std::string_view kRunPrefix = "velmo run: ";

// A line of velmo run's that tells how it goes, not what went wrong: a site done, a
// warning.
bool progress_or_warning(const std::string& line) {
  if (line.starts_with("velmo run: warning: ")) return true;
  return line.starts_with("velmo run: site ") && line.find(" done (elapsed ") != std::string::npos &&
         line.find('/') != std::string::npos;
}

// The line of a failed run's output that says what went wrong: the first problem of a
// refused scenario (the lines before "velmo run: N problems in …; nothing written"
// that are not velmo run's own), else velmo run's last error line (after "velmo run: "),
// else the last line.
std::string failure_line(const std::string& output) {
  // With "a.toml:3: bad value" followed by "velmo run: 1 problem in a.toml; nothing written", the
  // last line marks a refusal and the first line is returned. If every line of a refusal has the
  // prefix, the backward search below decides instead. Output without any text gives "", which
  // batch_task_main tests for.
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    // Output with CRLF line ends would otherwise fail the ends_with test below and leave a
    // carriage return in messages.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.empty()) return "";
  if (lines.back().ends_with("; nothing written") && lines.back().find(" problem") != std::string::npos)
    for (const std::string& line : lines)
      if (!line.starts_with(kRunPrefix)) return line;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->starts_with(kRunPrefix) && !progress_or_warning(*it)) return it->substr(kRunPrefix.size());
  return lines.back();
}

// Whether a status is that of a program ended by (or stopping at) SIGINT, SIGTERM or
// SIGHUP.
bool interrupted_status(int status) {
  return status == kExitSignalBase + SIGINT || status == kExitSignalBase + SIGTERM ||
         status == kExitSignalBase + SIGHUP;
}

}  // namespace

// Inside single quotes the shell expands nothing, and a single quote itself cannot be escaped
// there. Each one therefore closes the quoting, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'. Empty text becomes '', still one word.
std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

namespace {

// An optional count: "" where not given, else a whole number of at least 1.
int count_of(const std::string& option, const std::string& text) {
  // The 0 for an option not given has its own meaning further on: run_on_parallel replaces 0 jobs
  // by the processor count, and array_option then writes no limit.
  return text.empty() ? 0 : static_cast<int>(parse_integer(text, option, 1, 1000000));
}

// "--sbatch-arg --partition=x": the value is a word starting with '-', which the
// parser would take for an option; joined as "--sbatch-arg=--partition=x".
std::vector<std::string> joined_sbatch_args(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The inner ++i consumes the value, so it is not looked at again as an option. A last
    // --sbatch-arg with nothing after it is passed on unchanged, for the parser to judge.
    if (args[i] == "--sbatch-arg" && i + 1 < args.size())
      out.push_back("--sbatch-arg=" + args[++i]);
    else
      out.push_back(args[i]);
  }
  return out;
}

}  // namespace

std::optional<BatchRunOptions> parse_batch_run_options(const std::vector<std::string>& args) {
  BatchRunOptions o;
  std::string jobs, threads, cpus;
  CommandLine cli("velmo batch run",
                  "Runs every scenario of a folder or list with velmo run, on GNU parallel or as "
                  "a Slurm job array; run NAME goes to OUT/NAME.",
                  "velmo batch run study --engine parallel --out study-runs --jobs 4");
  cli.positional("DIR_OR_LIST", o.source,
                 "a folder (its *.toml files) or a list file (one scenario file a line)");
  cli.text("--engine", o.engine, "parallel|slurm", "what runs the runs", true);
  cli.text("-o,--out", o.out, "OUT", "the batch's folder", true);
  cli.text("--jobs", jobs, "K",
           "runs at the same time; default: parallel: the processors, slurm: no limit");
  cli.text("--threads", threads, "N",
           "each run's thread count; default: the processors / K (parallel), the task's CPUs "
           "(slurm)");
  cli.text("--hosts", o.hosts, "FILE", "parallel: the hosts to run on (parallel's --sshloginfile)");
  cli.flag("--resume", o.resume,
           "rerun only the scenarios whose run.json does not say finished (more may be "
           "added at the list's end)");
  cli.text("--cpus-per-task", cpus, "C", "slurm: CPUs per task (default 1)");
  cli.texts("--sbatch-arg", o.sbatch_args, "ARG",
            "slurm: one more #SBATCH line, such as --partition=NAME; repeatable");
  cli.flag("--dry-run", o.dry_run, "slurm: write the job script, do not submit it");
  cli.flag("--wait", o.wait, "slurm: wait for the job's end and report its runs");
  cli.text("--velmo", o.velmo, "PROGRAM", "the velmo to run (default: this one)");
  std::string keep;
  cli.text("--keep", keep, "records|measures",
           "what each run keeps: its records (default) or only run.json and measures.csv");
  std::string arithmetic;
  cli.text("--arithmetic", arithmetic, "exact|fast",
           "every run's arithmetic (velmo run --arithmetic); default: each scenario's own");
  // No options come back when parse itself has dealt with the command line; batch_run_main then
  // ends with status 0.
  if (cli.parse(joined_sbatch_args(args))) return std::nullopt;
  try {
    o.jobs = count_of("--jobs", jobs);
    o.threads = count_of("--threads", threads);
    // count_of gives 0 for an absent option, which would overwrite the default in BatchRunOptions
    // and reach the script as --cpus-per-task=0; hence the test.
    if (!cpus.empty()) o.cpus_per_task = count_of("--cpus-per-task", cpus);
    if (cli.given("--keep")) o.keep = keep_mode("--keep", keep);
    if (cli.given("--arithmetic")) o.arithmetic = arithmetic_mode("--arithmetic", arithmetic);
    // Checked inside the try block so that a bad combination of options is reported as a usage
    // error, like a bad value.
    check_batch_run_options(o);
  } catch (const ToolError& e) {
    usage_error(cli.program(), e.what());
  }
  return o;
}

void check_batch_run_options(const BatchRunOptions& o) {
  // Each value becomes the rest of one #SBATCH line in slurm_script, so a line break in it would
  // start a new line of the script.
  for (const std::string& v : o.sbatch_args)
    if (v.empty() || v[0] != '-' || v.find_first_of("\r\n") != std::string::npos)
      throw ToolError("--sbatch-arg: " + v +
                      ": one sbatch option such as --partition=NAME was expected");
  // Quoting does not help with line breaks everywhere: slurm_script also puts the batch's path in
  // a comment, which a line break would end.
  for (const std::string* path : {&o.out, &o.velmo, &o.hosts})
    if (path->find_first_of("\r\n") != std::string::npos)
      throw ToolError("a file name with a line break cannot go into a job script or log");
  if (o.engine != "parallel" && o.engine != "slurm")
    throw ToolError("--engine: " + o.engine + ": parallel or slurm was expected");
  // Options of the other engine are refused rather than ignored, so that a --dry-run with parallel
  // does not start real runs.
  if (o.engine == "parallel" && (o.dry_run || o.wait || !o.sbatch_args.empty()))
    throw ToolError("--dry-run, --wait and --sbatch-arg are for --engine slurm");
  if (o.engine == "slurm" && !o.hosts.empty()) throw ToolError("--hosts is for --engine parallel");
}

// Expects o.jobs to be filled in already: GNU parallel takes --jobs 0 as "as many as possible",
// not as a default. With --halt never a failed run does not keep the remaining ones from starting.
std::vector<std::string> parallel_command(const BatchRunOptions& o, int threads) {
  // Every name given to parallel is one of ours, relative to OUT/.batch where it runs;
  // the user's paths reach the task through the environment (parallel_environment).
  std::vector<std::string> cmd = {"parallel", "--joblog", "joblog", "--jobs",
                                  std::to_string(o.jobs), "--halt", "never"};
  // A stopped batch gives each running velmo run one SIGTERM and time to remove its
  // temporary directory before anything harder.
  cmd.insert(cmd.end(), {"--termseq", "TERM,60000,KILL,25"});
  if (!o.hosts.empty())
    cmd.insert(cmd.end(), {"--sshloginfile", "hosts", "--env", kBatchProgramVariable, "--env",
                           kBatchOutVariable});
  // --quote keeps parallel from letting a shell expand the script's $ and quotes too early. The
  // word after the script becomes its $0, and what follows becomes "$@". For index 3 and two
  // threads, the inner sh thus executes the program with: batch task --out OUT --list
  // OUT/.batch/scenarios.txt --threads 2 --index 3.
  cmd.insert(cmd.end(), {"--quote", "sh", "-c",
                         std::string("exec \"$") + kBatchProgramVariable +
                             "\" batch task --out \"$" + kBatchOutVariable + "\" --list \"$" +
                             kBatchOutVariable + "/.batch/scenarios.txt\" \"$@\"",
                         "velmo-batch-task", "--threads", std::to_string(threads)});
  if (!o.keep.empty()) cmd.insert(cmd.end(), {"--keep", o.keep});
  if (!o.arithmetic.empty()) cmd.insert(cmd.end(), {"--arithmetic", o.arithmetic});
  cmd.insert(cmd.end(), {"--index", "{}", "::::", "todo.txt"});
  return cmd;
}

// o.out has to be absolute here, since the tasks start in OUT/.batch and not in the user's
// directory; batch_run_main makes it so.
std::vector<std::string> parallel_environment(const BatchRunOptions& o, const std::string& velmo) {
  return {std::string(kBatchProgramVariable) + "=" + velmo,
          std::string(kBatchOutVariable) + "=" + o.out};
}

// Joins consecutive indices into ranges: {1, 2, 3, 5, 7, 8} with at most 4 running gives
// "1-3,5,7-8%4". The indices are expected in ascending order without duplicates, as runs_to_do
// delivers them. An empty list would give no valid array, and batch_run_main returns before that.
std::string array_option(const std::vector<int>& indices, int max_running) {
  std::string ranges;
  for (std::size_t i = 0; i < indices.size();) {
    // j moves to the last index of the run that starts at i. Continuing at j + 1 takes at least
    // one index in each pass, so the loop ends.
    std::size_t j = i;
    while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1) ++j;
    if (!ranges.empty()) ranges += ",";
    ranges += std::to_string(indices[i]);
    if (j > i) ranges += "-" + std::to_string(indices[j]);
    i = j + 1;
  }
  if (max_running > 0) ranges += "%" + std::to_string(max_running);
  return ranges;
}

// sbatch reads #SBATCH lines up to the first command, so all of them, the user's included, must
// stay above the exec line.
std::string slurm_script(const BatchRunOptions& o, const std::string& velmo,
                         const std::vector<int>& indices) {
  const fs::path batch = fs::path(o.out) / ".batch";
  std::string s = "#!/bin/sh\n";
  s += "#SBATCH --job-name=velmo-batch\n";
  s += "#SBATCH --array=" + array_option(indices, o.jobs) + "\n";
  s += "#SBATCH --cpus-per-task=" + std::to_string(o.cpus_per_task) + "\n";
  // %A is the array job's number and %a the task's index. The path is relative to the directory of
  // submission, which is why both run_on_slurm and the hint for submitting by hand go to
  // OUT/.batch first.
  s += "#SBATCH --output=slurm/%A_%a.out\n";
  for (const std::string& a : o.sbatch_args) s += "#SBATCH " + a + "\n";
  s += "# One task of a velmo batch: array index N runs line N of scenarios.txt with\n";
  s += "# velmo run. Written by velmo batch run; to submit it by hand:\n";
  s += "#   cd " + shell_quote(batch.string()) + " && sbatch batch.sbatch\n";
  // exec replaces the shell by the task, so that no sh process stands between Slurm and the
  // program that handles its signals.
  s += "exec " + shell_quote(velmo) + " batch task --out " + shell_quote(o.out) +
       " --threads \"${SLURM_CPUS_PER_TASK:-1}\"" + (o.keep.empty() ? "" : " --keep " + o.keep) +
       (o.arithmetic.empty() ? "" : " --arithmetic " + o.arithmetic) +
       " --list " +
       shell_quote((batch / "scenarios.txt").string()) + " --index \"$SLURM_ARRAY_TASK_ID\"\n";
  return s;
}

int batch_task_main(const std::vector<std::string>& args) {
  return command_main("velmo batch task", std::cerr, [&] {
    std::string out, list, scenario, velmo, threads = "1", keep, arithmetic;
    int index = 0;
    // A "--" is accepted just before the last argument, which is then taken as the scenario even
    // if it begins with a dash.
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--out")
        out = option_value(args, i);
      else if (a == "--threads")
        threads = std::to_string(parse_positive(a, option_value(args, i)));
      else if (a == "--keep")
        keep = keep_mode(a, option_value(args, i));
      else if (a == "--arithmetic")
        arithmetic = arithmetic_mode(a, option_value(args, i));
      else if (a == "--list")
        list = option_value(args, i);
      else if (a == "--index")
        index = parse_positive(a, option_value(args, i));
      else if (a == "--velmo")
        velmo = option_value(args, i);
      else if (a == "--" && i + 2 == args.size())
        scenario = args[++i];
      else
        throw ToolError(a + ": unexpected");
    }
    if (!list.empty()) {
      const std::vector<BatchScenario> all = read_scenario_list(list);
      // Indices count from 1, so --index 3 takes all[2]. Without --index the value is still 0 and
      // is refused here, before the subtraction could wrap around. A scenario from the list
      // replaces one given after "--".
      if (index < 1 || static_cast<std::size_t>(index) > all.size())
        throw ToolError(list + ": no scenario " + std::to_string(index));
      scenario = all[static_cast<std::size_t>(index - 1)].file;
    }
    if (out.empty() || scenario.empty())
      throw ToolError(
          "usage: velmo batch task --out OUT [--threads N] [--keep records|measures] "
          "[--arithmetic exact|fast] "
          "(-- SCENARIO | --list FILE --index N)");
    if (velmo.empty()) velmo = self_executable();

    const std::string name = scenario_name(scenario);
    const fs::path dir = fs::path(out) / name;
    const fs::path log = fs::path(out) / ".batch" / "logs" / (name + ".log");
    std::error_code ec;
    fs::create_directories(log.parent_path(), ec);
    if (ec) throw system_failure(log.parent_path().string(), "create the directory", ec.value());
    // The traces of an earlier attempt go first, so that evidence_of cannot point to an old
    // error.txt. A directory that held nothing else is then empty and is removed too; one with
    // other files is kept. The ec overloads do not throw, and a missing file is no error.
    fs::remove(dir / "error.txt", ec);
    if (fs::is_directory(dir, ec) && fs::is_empty(dir, ec)) fs::remove(dir, ec);
    // The log is read back below as the output of this attempt, so an older one must not remain.
    fs::remove(log, ec);

    ProcessOptions po;
    po.output_file = log.string();
    // In the task's process group, velmo run gets the signals of parallel (which signals
    // the group) and of Slurm (every process of the job) once, as the task does.
    po.end_with_parent = true;
    std::vector<std::string> run = {velmo, "run", scenario, "--out", dir.string(), "--threads", threads};
    if (!keep.empty()) run.insert(run.end(), {"--keep", keep});
    if (!arithmetic.empty()) run.insert(run.end(), {"--arithmetic", arithmetic});
    // The study's runs share one cache of imported records.
    run.insert(run.end(), {"--import-cache", (fs::path(out) / ".batch" / "import-cache").string()});
    const ProcessResult r = run_process(run, po);
    const RunStatus status = run_status(dir);
    // Both signs are required. A run that exits with 0 but whose run.json does not say finished
    // goes on to the error report below, which then begins "velmo run exited with status 0".
    if (r.status == 0 && status.state == RunState::Finished) return 0;

    const std::string output = read_text(log);
    // velmo run may have ended without leaving its directory, and error.txt needs one.
    fs::create_directories(dir, ec);
    if (ec) throw system_failure(dir.string(), "create the directory", ec.value());
    // The signal may have reached this task, or only velmo run, whose status then tells it:
    // kExitSignalBase + 15 gives back 15, SIGTERM. This test comes before the failure report
    // because an interrupted run also has a nonzero status.
    if (interruption_signal() != 0 || interrupted_status(r.status)) {
      // Stopped by a signal (the batch's, or Slurm's at a time limit): not a failure of
      // the run; the next --resume runs it again.
      const int signal = interruption_signal() != 0 ? interruption_signal() : r.status - kExitSignalBase;
      write_file_atomically((dir / "error.txt").string(),
                            kInterruptedLine + signal_name(signal) +
                                "; to be resumed (--resume runs it again)\n" + output);
      return kExitSignalBase + signal;
    }
    // The first line sums up the failure, for example "velmo run exited with status 1: a.toml:3:
    // bad value", and the whole output follows it. What run_status says of a stopped run is
    // preferred to a line picked from the output.
    std::string error = "velmo run exited with status " + std::to_string(r.status);
    if (status.state == RunState::Stopped) {
      error += ": stopped: " + status.detail;
    } else if (const std::string line = failure_line(output); !line.empty()) {
      error += ": " + line;
    }
    error += "\n" + output;
    write_file_atomically((dir / "error.txt").string(), error);
    return 1;
  });
}

namespace {

// The indices (from 1) of the runs a study starts: all, or with --resume those whose
// run.json does not say finished.
std::vector<int> runs_to_do(const BatchRunOptions& o, const std::vector<BatchScenario>& scenarios) {
  std::vector<int> todo;
  // Without --resume the left side of the test is true and run_status is not consulted, so
  // finished runs are started again too. The indices come out ascending, as array_option needs
  // them.
  for (std::size_t i = 0; i < scenarios.size(); ++i)
    if (!o.resume || run_status(fs::path(o.out) / scenarios[i].name).state != RunState::Finished)
      todo.push_back(static_cast<int>(i + 1));
  return todo;
}

// The file that says why a run did not finish, where there is one.
std::string evidence_of(const fs::path& dir) {
  std::error_code ec;
  // error.txt comes first because batch_task_main writes it with the run's output; run.json is
  // named when there is no error.txt.
  for (const char* name : {"error.txt", "run.json"})
    if (fs::exists(dir / name, ec)) return (dir / name).string();
  return "";
}

// One line per scenario that did not finish; the number of them.
int report_runs(const BatchRunOptions& o, const std::vector<BatchScenario>& scenarios,
                const std::vector<int>& indices) {
  // The totals refer to the indices passed in. run_on_parallel passes the whole study,
  // run_on_slurm those just submitted: after a resume of 2 runs out of 10, Slurm's last line
  // counts out of 2 and parallel's out of 10.
  int failed = 0;
  for (int i : indices) {
    const BatchScenario& s = scenarios[static_cast<std::size_t>(i - 1)];
    const fs::path dir = fs::path(o.out) / s.name;
    const RunStatus st = run_status(dir);
    if (st.state == RunState::Finished) continue;
    ++failed;
    std::cout << "velmo batch: " << s.name << ": " << status_text(st);
    if (const std::string file = evidence_of(dir); !file.empty()) std::cout << " (" << file << ")";
    std::cout << '\n';
  }
  std::cout << "velmo batch: " << indices.size() - static_cast<std::size_t>(failed) << " of "
            << indices.size() << " runs finished in " << o.out << '\n';
  return failed;
}

// An existing OUT holds the runs of one batch: without --resume the same scenarios,
// with --resume the same followed by any added at the end.
void check_same_batch(const BatchRunOptions& o, const std::vector<BatchScenario>& scenarios,
                      const fs::path& list_file) {
  const std::vector<BatchScenario> before = read_scenario_list(list_file);
  if (before.empty()) return;
  // For a stored list {a, b}, the list {a, b, c} is accepted with --resume and refused without it;
  // {b, a} is refused either way, since a line number would then mean another scenario.
  bool same = o.resume ? before.size() <= scenarios.size() : before.size() == scenarios.size();
  // Testing same first keeps the loop from starting when the sizes do not fit, so scenarios[i]
  // stays within range.
  for (std::size_t i = 0; same && i < before.size(); ++i) same = before[i].file == scenarios[i].file;
  if (same) return;
  throw ToolError(o.out + ": holds the runs of other scenarios (" + list_file.string() + ")" +
                  (o.resume ? "; --resume may only add scenarios at the end of the list"
                            : "; run into a new OUT, or add --resume to add scenarios at the end") +
                  "; nothing written");
}

// OUT/.batch/job: the Slurm job of the last submission into OUT.
fs::path job_file(const fs::path& batch) { return batch / "job"; }

// Refuses while the job of an earlier submission into OUT is in Slurm's queue, so that
// no scenario runs twice at once; forgets a job that has ended.
void refuse_while_job_runs(const BatchRunOptions& o, const fs::path& batch) {
  const fs::path file = job_file(batch);
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link in the job file's place is refused as
  // not regular instead of being read.
  const fs::file_status st = fs::symlink_status(file, ec);
  if (!fs::exists(st)) return;
  if (!fs::is_regular_file(st)) throw ToolError(file.string() + ": not a regular file");
  std::string job = read_text(file);
  job = job.substr(0, job.find_first_of("\r\n"));
  // What is read becomes an argument of squeue and part of the messages, so nothing but digits is
  // accepted.
  if (job.empty() || job.size() > 20 || job.find_first_not_of("0123456789") != std::string::npos)
    throw ToolError(file.string() + ": a Slurm job number was expected on its first line");
  ProcessOptions po;
  // squeue reports an unknown job on standard error, and that text is needed below to tell an
  // ended job from a failing squeue.
  po.capture = po.capture_error = true;
  ProcessResult r;
  try {
    r = run_process({"squeue", "--noheader", "--jobs", job, "--format", "%i"}, po);
  } catch (const ToolError& e) {
    throw ToolError(o.out + ": Slurm job " + job + " of an earlier submission may still run (" +
                        e.what() + "); when it has ended, remove " + file.string(),
                    kExitFailed);
  }
  // There are three outcomes. Status 0 with text means the job is in the queue; status 0 with
  // blank output, or "Invalid job id", means it has ended. Anything else, such as a controller
  // that does not answer, leaves it open, and the batch refuses rather than risk running a
  // scenario twice.
  const bool listed = r.status == 0 && r.output.find_first_not_of(" \t\r\n") != std::string::npos;
  const bool ended = (r.status == 0 && !listed) || r.output.find("Invalid job id") != std::string::npos;
  if (listed)
    throw ToolError(o.out + ": Slurm job " + job + " is still running runs of this batch; wait " +
                    "for its end (squeue --jobs " + job + ") or cancel it (scancel " + job +
                    "); nothing written");
  if (!ended)
    throw ToolError(o.out + ": cannot tell whether Slurm job " + job + " still runs (squeue: " +
                        one_line(failure_line(r.output)) + "); when it has ended, remove " +
                        file.string(),
                    kExitFailed);
  fs::remove(file, ec);
}

// OUT/.batch/running, locked by a batch for its runs: a batch on GNU parallel hands it
// down to parallel and everything that starts (the tasks, their runs), so that after
// the batch itself was killed its runs, while they end, keep the next batch out.
class RunsLock {
 public:
  RunsLock(const fs::path& file, const std::string& out) {
    // O_CLOEXEC keeps the descriptor from leaking into whatever process is started;
    // run_on_parallel hands it down on purpose through inherited_fds.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) throw system_failure(file.string(), "open the lock file", errno);
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    // errno is saved because close may change it. The close is done by hand because a constructor
    // that throws does not run the destructor.
    const int error = errno;
    ::close(fd_);
    if (error != EWOULDBLOCK) throw system_failure(file.string(), "lock", error);
    throw ToolError(out + ": runs of an earlier batch are still ending; nothing written (the " +
                    "same command again once they have)");
  }
  // A flock lock belongs to the open file, which inherited descriptors share, and ends when the
  // last of them is closed. Closing here therefore leaves it held by runs still alive; an explicit
  // LOCK_UN would take it from them as well.
  ~RunsLock() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  RunsLock(const RunsLock&) = delete;
  RunsLock& operator=(const RunsLock&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

int run_on_parallel(BatchRunOptions& o, const std::vector<BatchScenario>& scenarios,
                    const std::vector<int>& todo, const fs::path& batch, const std::string& velmo,
                    const std::string& hosts, const RunsLock& runs_lock) {
  std::string todo_text;
  std::vector<std::string> names;
  for (int i : todo) {
    todo_text += std::to_string(i) + "\n";
    names.push_back(scenarios[static_cast<std::size_t>(i - 1)].name);
  }
  write_file_atomically((batch / "todo.txt").string(), todo_text);
  if (!o.hosts.empty()) write_file_atomically((batch / "hosts").string(), hosts);
  std::error_code ec;
  fs::remove(batch / "joblog", ec);  // this attempt's runs alone

  const int processors = available_processors();
  // Must come before the division below, where 0 jobs would divide by zero.
  if (o.jobs == 0) o.jobs = processors;
  // Shares the processors out among the runs: 16 processors and 3 jobs give 5 threads each. With 4
  // processors and 8 jobs the quotient is 0, which max raises to 1.
  const int threads = o.threads > 0 ? o.threads : std::max(1, processors / o.jobs);
  ProcessOptions po;
  po.directory = batch.string();
  po.pass_signals = true;
  po.end_with_parent = true;
  po.environment = parallel_environment(o, velmo);
  po.inherited_fds = {runs_lock.fd()};
  StudyProgress progress(std::cout, ::isatty(STDOUT_FILENO) == 1, batch / "joblog", names,
                         static_cast<int>(todo.size()));
  // After an interruption the runs end as stopped; the one line that says so is the
  // interruption's.
  po.while_running = [&] {
    if (interruption_signal() == 0) progress.poll();
  };
  const ProcessResult r = run_process(parallel_command(o, threads), po);
  if (interruption_signal() == 0)
    progress.finish();
  else
    progress.stop();
  stop_if_interrupted("the runs that did not finish are rerun by the same command with --resume");
  // GNU parallel exits with the number of failed jobs up to 100, and with 101 for more. Those
  // statuses concern the runs, which report_runs lists one by one; higher ones concern parallel
  // itself.
  if (r.status == 127 || r.status > 101)
    std::cout << "velmo batch: parallel ended with status " << r.status << '\n';
  // All scenarios are reported, not just those of this attempt, so the exit status tells whether
  // the whole study has finished.
  std::vector<int> all;
  for (std::size_t i = 1; i <= scenarios.size(); ++i) all.push_back(static_cast<int>(i));
  return report_runs(o, scenarios, all) > 0 ? 1 : 0;
}

// The job's number from sbatch --parsable ("JOB" or "JOB;CLUSTER" on its first line),
// or "" before that line is complete.
std::string job_number(const std::string& output) {
  // "123;cluster" and a newline give "123"; "12" without a newline gives "", as more digits may
  // follow. When there is no semicolon, find returns npos and min picks the line's end.
  const std::size_t end = output.find('\n');
  if (end == std::string::npos) return "";
  return output.substr(0, std::min(end, output.find(';')));
}

int run_on_slurm(const BatchRunOptions& o, const std::vector<BatchScenario>& scenarios,
                 const std::vector<int>& indices, const fs::path& batch, const std::string& velmo) {
  std::error_code ec;
  // Slurm does not create the directory of --output, so it must exist before a task starts, also
  // when the script is submitted by hand after --dry-run.
  fs::create_directories(batch / "slurm", ec);
  if (ec) throw system_failure((batch / "slurm").string(), "create the directory", ec.value());
  write_file_atomically((batch / "batch.sbatch").string(), slurm_script(o, velmo, indices));
  if (o.dry_run) {
    std::cout << "velmo batch: " << (batch / "batch.sbatch").string() << " (" << indices.size()
              << " tasks); submit with: cd " << shell_quote(batch.string())
              << " && sbatch batch.sbatch\n";
    return 0;
  }
  std::vector<std::string> cmd = {"sbatch", "--parsable"};
  if (o.wait) cmd.push_back("--wait");
  cmd.push_back("batch.sbatch");
  ProcessOptions po;
  po.directory = batch.string();
  po.capture = true;
  po.pass_signals = true;
  po.end_with_parent = true;
  // The job's number is kept as soon as sbatch says it (with --wait, long before it ends).
  std::string job;
  po.on_output = [&](const std::string& output) {
    // The file is written once, at the first complete number. From then on refuse_while_job_runs
    // can find the job, even if this process is killed while it waits.
    if (!job.empty()) return;
    job = job_number(output);
    if (!job.empty()) write_file_atomically(job_file(batch).string(), job + "\n");
  };
  const ProcessResult r = run_process(cmd, po);
  // The number decides, not the status: with --wait sbatch returns the exit code of the job, so a
  // nonzero status may just mean failed runs, which report_runs shows.
  if (job.empty())
    throw ToolError("sbatch: no job submitted (status " + std::to_string(r.status) + ")",
                    kExitFailed);
  if (!o.wait || interruption_signal() == 0)
    std::cout << "velmo batch: job " << job << ", " << indices.size() << " tasks\n";
  if (!o.wait) {
    std::cout << "velmo batch: when it has ended, the same command with --resume resubmits "
                 "what did not finish\n";
    return 0;
  }
  if (interruption_signal() != 0) {
    // sbatch --wait ends at the signal; the job would run on without us.
    ProcessOptions quiet;
    quiet.capture = quiet.capture_error = true;
    ProcessResult c;
    // A scancel that cannot be started is turned into a failed status with its message as output,
    // so that one branch below reports both cases.
    try {
      c = run_process({"scancel", job}, quiet);
    } catch (const ToolError& e) {
      c.status = 127;
      c.output = e.what();
    }
    if (c.status != 0)
      std::cout << "velmo batch: job " << job << " could not be cancelled (scancel: "
                << one_line(failure_line(c.output)) << "); it runs on: scancel " << job << '\n';
    stop_if_interrupted("job " + job + (c.status == 0 ? " cancelled" : " not cancelled") +
                        "; the runs that did not finish are rerun by the same command with " +
                        "--resume once it has left the queue");
  }
  // After the wait the job has ended, and without its file the next batch into OUT need not ask
  // squeue.
  fs::remove(job_file(batch), ec);
  return report_runs(o, scenarios, indices) > 0 ? 1 : 0;
}

}  // namespace

int batch_run_main(const std::vector<std::string>& args) {
  return command_main("velmo batch run", std::cerr, [&] {
    const std::optional<BatchRunOptions> options = parse_batch_run_options(args);
    if (!options) return 0;
    BatchRunOptions o = *options;
    const std::vector<BatchScenario> scenarios = list_scenarios(o.source);
    std::error_code ec;
    std::string hosts;  // --hosts FILE's text, copied for parallel
    if (!o.hosts.empty()) {
      // Opening the file as well as testing its kind finds missing read permission. This happens
      // before anything is created in OUT, as the message promises.
      if (!fs::is_regular_file(o.hosts, ec) || !std::ifstream(o.hosts))
        throw ToolError(o.hosts + ": not a readable file; nothing written");
      hosts = read_text(o.hosts);
    }
    // Made absolute because parallel, sbatch and their tasks run in other directories.
    // lexically_normal keeps a trailing slash, so "/w/runs/" is cut to "/w/runs" below; the size
    // test spares "/" itself.
    o.out = fs::absolute(o.out).lexically_normal().string();
    if (o.out.size() > 1 && o.out.back() == '/') o.out.pop_back();
    const OutputLock lock(o.out);  // one batch at a time in OUT, from here to its end
    const fs::path batch = fs::path(o.out) / ".batch";
    if (fs::exists(o.out, ec) && !fs::is_directory(o.out, ec))
      throw ToolError(o.out + ": not a directory");
    // A folder with content but without .batch is not a batch's and is left alone; an empty or
    // missing one is taken.
    if (fs::is_directory(o.out, ec) && !fs::is_empty(o.out, ec) && !fs::is_directory(batch, ec))
      throw ToolError(o.out + ": exists and is not the output of a batch; nothing written");
    const fs::path list_file = batch / "scenarios.txt";
    // Both checks must come before scenarios.txt is replaced: tasks of a job still queued look up
    // their lines in it, and check_same_batch needs the earlier content.
    if (fs::is_directory(batch, ec)) {
      refuse_while_job_runs(o, batch);
      check_same_batch(o, scenarios, list_file);
    }
    fs::create_directories(batch / "logs", ec);
    if (ec) throw system_failure(batch.string(), "create the directory", ec.value());
    // The lock file lies in .batch, so the directories come first; the list is written after it,
    // when no runs of a killed batch can still be using the old one. The lock is held until this
    // function's end.
    const RunsLock runs_lock(batch / "running", o.out);
    write_file_atomically(list_file.string(), scenario_list_text(scenarios));
    const std::string velmo = o.velmo.empty() ? self_executable() : o.velmo;
    const bool parallel = o.engine == "parallel";
    // Worked out under the lock, so that runs left over from a killed parallel batch cannot finish
    // between this check and the start.
    const std::vector<int> todo = runs_to_do(o, scenarios);
    if (todo.empty()) {
      std::cout << "velmo batch: every run has finished; nothing to "
                << (parallel ? "run" : "submit") << "\n";
      return 0;
    }
    return parallel ? run_on_parallel(o, scenarios, todo, batch, velmo, hosts, runs_lock)
                    : run_on_slurm(o, scenarios, todo, batch, velmo);
  });
}

}  // namespace velmo
