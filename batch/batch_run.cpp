#include "batch/batch_run.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tool/command_main.h"
#include "tool/interruption.h"
#include "tool/keep_mode.h"
#include "tool/tool_error.h"
#include "tool/atomic_file.h"
#include "tool/marked_directory.h"
#include "batch/option_value.h"
#include "batch/process.h"
#include "batch/study_progress.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

int parse_positive(const std::string& option, const std::string& text) {
  int n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 1)
    throw ToolError(option + ": " + text + ": a whole number of at least 1 was expected");
  return n;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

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

BatchRunOptions parse_batch_run_options(const std::vector<std::string>& args) {
  BatchRunOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--engine")
      o.engine = option_value(args, i);
    else if (a == "--out")
      o.out = option_value(args, i);
    else if (a == "--jobs")
      o.jobs = parse_positive(a, option_value(args, i));
    else if (a == "--threads")
      o.threads = parse_positive(a, option_value(args, i));
    else if (a == "--hosts")
      o.hosts = option_value(args, i);
    else if (a == "--resume")
      o.resume = true;
    else if (a == "--dry-run")
      o.dry_run = true;
    else if (a == "--wait")
      o.wait = true;
    else if (a == "--cpus-per-task")
      o.cpus_per_task = parse_positive(a, option_value(args, i));
    else if (a == "--sbatch-arg") {
      const std::string& v = option_value(args, i);
      if (v.empty() || v[0] != '-' || v.find_first_of("\r\n") != std::string::npos)
        throw ToolError(a + ": " + v +
                         ": one sbatch option such as --partition=NAME was expected");
      o.sbatch_args.push_back(v);
    } else if (a == "--velmo")
      o.velmo = option_value(args, i);
    else if (a == "--keep")
      o.keep = keep_mode(a, option_value(args, i));
    else if (!a.empty() && a[0] == '-')
      throw ToolError(a + ": unknown option");
    else if (o.source.empty())
      o.source = a;
    else
      throw ToolError(a + ": only one directory or list is taken");
  }
  if (o.source.empty() || o.out.empty() || o.engine.empty())
    throw ToolError(
        "usage: velmo batch run DIR_OR_LIST --engine parallel|slurm --out OUT "
        "[--jobs K] [--threads N] [--hosts FILE] [--resume] [--cpus-per-task C] "
        "[--sbatch-arg ARG] [--dry-run] [--wait] [--keep records|measures]");
  for (const std::string* path : {&o.out, &o.velmo, &o.hosts})
    if (path->find_first_of("\r\n") != std::string::npos)
      throw ToolError("a file name with a line break cannot go into a job script or log");
  if (o.engine != "parallel" && o.engine != "slurm")
    throw ToolError("--engine: " + o.engine + ": parallel or slurm was expected");
  if (o.engine == "parallel" && (o.dry_run || o.wait || !o.sbatch_args.empty()))
    throw ToolError("--dry-run, --wait and --sbatch-arg are for --engine slurm");
  if (o.engine == "slurm" && !o.hosts.empty()) throw ToolError("--hosts is for --engine parallel");
  return o;
}

std::vector<std::string> parallel_command(const BatchRunOptions& o, const std::string& velmo,
                                          int threads) {
  const fs::path batch = fs::path(o.out) / ".batch";
  std::vector<std::string> cmd = {"parallel", "--joblog", (batch / "joblog").string()};
  if (o.resume) cmd.push_back("--resume-failed");
  cmd.insert(cmd.end(), {"--jobs", std::to_string(o.jobs), "--halt", "never"});
  // A stopped batch gives each running velmo run one SIGTERM and time to remove its
  // temporary directory before anything harder.
  cmd.insert(cmd.end(), {"--termseq", "TERM,60000,KILL,25"});
  if (!o.hosts.empty()) cmd.insert(cmd.end(), {"--sshloginfile", o.hosts});
  cmd.insert(cmd.end(), {"--quote", velmo, "batch", "task", "--out", o.out, "--threads",
                         std::to_string(threads)});
  if (!o.keep.empty()) cmd.insert(cmd.end(), {"--keep", o.keep});
  cmd.insert(cmd.end(), {"--", "{}", "::::", (batch / "scenarios.txt").string()});
  return cmd;
}

std::string array_option(const std::vector<int>& indices, int max_running) {
  std::string ranges;
  for (std::size_t i = 0; i < indices.size();) {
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

std::string slurm_script(const BatchRunOptions& o, const std::string& velmo,
                         const std::vector<int>& indices) {
  const fs::path batch = fs::path(o.out) / ".batch";
  std::string s = "#!/bin/sh\n";
  s += "#SBATCH --job-name=velmo-batch\n";
  s += "#SBATCH --array=" + array_option(indices, o.jobs) + "\n";
  s += "#SBATCH --cpus-per-task=" + std::to_string(o.cpus_per_task) + "\n";
  s += "#SBATCH --output=slurm/%A_%a.out\n";
  for (const std::string& a : o.sbatch_args) s += "#SBATCH " + a + "\n";
  s += "# One task of a velmo batch: array index N runs line N of scenarios.txt with\n";
  s += "# velmo run. Written by velmo batch run; to submit it by hand:\n";
  s += "#   cd " + shell_quote(batch.string()) + " && sbatch batch.sbatch\n";
  s += "exec " + shell_quote(velmo) + " batch task --out " + shell_quote(o.out) +
       " --threads \"${SLURM_CPUS_PER_TASK:-1}\"" + (o.keep.empty() ? "" : " --keep " + o.keep) +
       " --list " +
       shell_quote((batch / "scenarios.txt").string()) + " --index \"$SLURM_ARRAY_TASK_ID\"\n";
  return s;
}

int batch_task_main(const std::vector<std::string>& args) {
  return command_main("velmo batch task", std::cerr, [&] {
    std::string out, list, scenario, velmo, threads = "1", keep;
    int index = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--out")
        out = option_value(args, i);
      else if (a == "--threads")
        threads = std::to_string(parse_positive(a, option_value(args, i)));
      else if (a == "--keep")
        keep = keep_mode(a, option_value(args, i));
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
      if (index < 1 || static_cast<std::size_t>(index) > all.size())
        throw ToolError(list + ": no scenario " + std::to_string(index));
      scenario = all[static_cast<std::size_t>(index - 1)].file;
    }
    if (out.empty() || scenario.empty())
      throw ToolError(
          "usage: velmo batch task --out OUT [--threads N] [--keep records|measures] "
          "(-- SCENARIO | --list FILE --index N)");
    if (velmo.empty()) velmo = self_executable();

    const std::string name = scenario_name(scenario);
    const fs::path dir = fs::path(out) / name;
    const fs::path log = fs::path(out) / ".batch" / "logs" / (name + ".log");
    std::error_code ec;
    fs::create_directories(log.parent_path(), ec);
    if (ec) throw system_failure(log.parent_path().string(), "create the directory", ec.value());
    fs::remove(dir / "error.txt", ec);
    if (fs::is_directory(dir, ec) && fs::is_empty(dir, ec)) fs::remove(dir, ec);
    fs::remove(log, ec);

    ProcessOptions po;
    po.output_file = log.string();
    std::vector<std::string> run = {velmo, "run", scenario, "--out", dir.string(), "--threads", threads};
    if (!keep.empty()) run.insert(run.end(), {"--keep", keep});
    // The study's runs share one cache of imported records.
    run.insert(run.end(), {"--import-cache", (fs::path(out) / ".batch" / "import-cache").string()});
    const ProcessResult r = run_process(run, po);
    const RunStatus status = run_status(dir);
    if (r.status == 0 && status.state == RunState::Finished) return 0;

    const std::string output = read_text(log);
    std::string error = "velmo run exited with status " + std::to_string(r.status);
    if (status.state == RunState::Stopped) {
      error += ": stopped: " + status.detail;
    } else {
      // The last line it printed says what went wrong.
      std::size_t end = output.find_last_not_of("\r\n");
      if (end != std::string::npos) {
        const std::size_t begin = output.rfind('\n', end);
        error += ": " + output.substr(begin == std::string::npos ? 0 : begin + 1,
                                      end - (begin == std::string::npos ? 0 : begin + 1) + 1);
      }
    }
    error += "\n" + output;
    fs::create_directories(dir, ec);
    if (ec) throw system_failure(dir.string(), "create the directory", ec.value());
    write_file_atomically((dir / "error.txt").string(), error);
    return 1;
  });
}

namespace {

// The runs a study starts: all, or with --resume those without a finished run.
int runs_to_do(const BatchRunOptions& o, const std::vector<BatchScenario>& scenarios) {
  int n = 0;
  for (const BatchScenario& s : scenarios)
    n += !o.resume || run_status(fs::path(o.out) / s.name).state != RunState::Finished;
  return n;
}

// One line per scenario that did not finish; the number of them.
int report_runs(const BatchRunOptions& o, const std::vector<BatchScenario>& scenarios,
                const std::vector<int>& indices) {
  int failed = 0;
  for (int i : indices) {
    const BatchScenario& s = scenarios[static_cast<std::size_t>(i - 1)];
    const fs::path dir = fs::path(o.out) / s.name;
    const RunStatus st = run_status(dir);
    if (st.state == RunState::Finished) continue;
    ++failed;
    std::cout << "velmo batch: " << s.name << ": " << state_name(st.state);
    if (!st.detail.empty()) std::cout << ": " << st.detail;
    if (st.state != RunState::Missing) std::cout << " (" << (dir / "error.txt").string() << ")";
    std::cout << '\n';
  }
  std::cout << "velmo batch: " << indices.size() - static_cast<std::size_t>(failed) << " of "
            << indices.size() << " runs finished in " << o.out << '\n';
  return failed;
}

}  // namespace

int batch_run_main(const std::vector<std::string>& args) {
  return command_main("velmo batch run", std::cerr, [&] {
    BatchRunOptions o = parse_batch_run_options(args);
    const std::vector<BatchScenario> scenarios = list_scenarios(o.source);
    o.out = fs::absolute(o.out).lexically_normal().string();
    const fs::path batch = fs::path(o.out) / ".batch";
    std::error_code ec;
    if (fs::exists(o.out, ec) && !fs::is_directory(o.out, ec))
      throw ToolError(o.out + ": not a directory");
    if (fs::is_directory(o.out, ec) && !fs::is_empty(o.out, ec) && !fs::is_directory(batch, ec))
      throw ToolError(o.out + ": exists and is not the output of a batch; nothing written");
    fs::create_directories(batch / "logs", ec);
    if (ec) throw system_failure(batch.string(), "create the directory", ec.value());

    const fs::path list_file = batch / "scenarios.txt";
    if (o.resume) {
      const std::vector<BatchScenario> before = read_scenario_list(list_file);
      bool prefix = before.size() <= scenarios.size();
      for (std::size_t i = 0; prefix && i < before.size(); ++i)
        prefix = before[i].file == scenarios[i].file;
      if (!prefix)
        throw ToolError(list_file.string() + ": the batch's scenarios are not those of the run " +
                         "resumed; run into a new OUT instead");
    }
    write_file_atomically(list_file.string(), scenario_list_text(scenarios));
    const std::string velmo = o.velmo.empty() ? self_executable() : o.velmo;

    std::vector<int> all;
    for (std::size_t i = 1; i <= scenarios.size(); ++i) all.push_back(static_cast<int>(i));

    if (o.engine == "parallel") {
      const int processors = available_processors();
      if (o.jobs == 0) o.jobs = processors;
      const int threads = o.threads > 0 ? o.threads : std::max(1, processors / o.jobs);
      if (!o.resume) fs::remove(batch / "joblog", ec);
      ProcessOptions po;
      po.pass_signals = true;
      std::vector<std::string> names;
      for (const BatchScenario& s : scenarios) names.push_back(s.name);
      StudyProgress progress(std::cout, ::isatty(STDOUT_FILENO) == 1, batch / "joblog", names,
                             runs_to_do(o, scenarios));
      po.while_running = [&] { progress.poll(); };
      const ProcessResult r = run_process(parallel_command(o, velmo, threads), po);
      progress.finish();
      if (r.status == 127 || r.status > 101)
        std::cout << "velmo batch: parallel ended with status " << r.status << '\n';
      stop_if_interrupted("the runs that did not finish are rerun by the same command with --resume");
      return report_runs(o, scenarios, all) > 0 ? 1 : 0;
    }

    std::vector<int> indices;
    for (int i : all)
      if (!o.resume ||
          run_status(fs::path(o.out) / scenarios[static_cast<std::size_t>(i - 1)].name).state !=
              RunState::Finished)
        indices.push_back(i);
    if (indices.empty()) {
      std::cout << "velmo batch: every run has finished; nothing to submit\n";
      return 0;
    }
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
    const ProcessResult r = run_process(cmd, po);
    const std::string job = r.output.substr(0, r.output.find_first_of(";\n"));
    if (job.empty())
      throw ToolError("sbatch: no job submitted (status " + std::to_string(r.status) + ")",
                      kExitFailed);
    std::cout << "velmo batch: job " << job << ", " << indices.size() << " tasks\n";
    if (!o.wait) {
      std::cout << "velmo batch: when it has ended, the same command with --resume resubmits "
                   "what did not finish\n";
      return 0;
    }
    stop_if_interrupted("the runs that did not finish are rerun by the same command with --resume");
    return report_runs(o, scenarios, indices) > 0 ? 1 : 0;
  });
}

}  // namespace velmo
