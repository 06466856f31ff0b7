/*
 * Checks the batch commands mostly in process. Option lists go through parse_batch_run_options,
 * and the results are handed to the builders of the parallel command, its environment and the
 * Slurm job script, whose text is then compared. Scenario lists, run folders and error reports are
 * checked against small files in a TempDir that each such test makes for itself. Two tests also
 * start a real sh: one runs the generated job script, the other lets batch_task_main run a fake
 * program and then reads back the error.txt it leaves.
 */
#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "batch/process.h"
#include "batch/scenario_list.h"
#include "batch/summarize.h"
#include "tests/batch/batch_fixture.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Neighbouring indexes fold into a range, even when there are only two: 5 and 6 become 5-6, while
// 2 and 9 stand alone. The second argument is the limit on tasks running at once, written as %3; 0
// writes no limit.
TEST(BatchRun, ArraySpecCompressesRuns) {
  EXPECT_EQ(array_option({1, 2, 3, 4}, 0), "1-4");
  EXPECT_EQ(array_option({2, 5, 6, 9}, 3), "2,5-6,9%3");
  EXPECT_EQ(array_option({7}, 0), "7");
}

// parallel's command holds only words of ours: it expands {…} strings wherever they
// are in it, --quote or not. The user's paths come in the environment.
TEST(BatchRun, ParallelCommandHoldsNoPathOfTheUsers) {
  // OUT and the hosts file both carry replacement strings of parallel, and OUT a quote as well, so
  // either one leaking into the command would break the exact comparison below.
  BatchRunOptions o = parse_batch_run_options({"dir", "--engine", "parallel", "--out", "/o{}u't",
                                               "--jobs", "3", "--hosts", "h{1}.txt", "--resume",
                                               "--keep", "measures"})
                          .value();
  const std::vector<std::string> expected = {
      "parallel", "--joblog", "joblog", "--jobs", "3", "--halt", "never", "--termseq",
      "TERM,60000,KILL,25", "--sshloginfile", "hosts", "--env", "VELMO_BATCH_PROGRAM", "--env",
      "VELMO_BATCH_OUT", "--quote", "sh", "-c",
      "exec \"$VELMO_BATCH_PROGRAM\" batch task --out \"$VELMO_BATCH_OUT\" --list "
      "\"$VELMO_BATCH_OUT/.batch/scenarios.txt\" \"$@\"",
      "velmo-batch-task", "--threads", "5", "--keep", "measures", "--index", "{}", "::::",
      "todo.txt"};
  EXPECT_EQ(parallel_command(o, 5), expected);
  // The values stand here unquoted and unescaped. That is enough because sh expands them inside
  // double quotes and does not parse the result again.
  EXPECT_EQ(parallel_environment(o, "/b{=1=}/velmo"),
            (std::vector<std::string>{"VELMO_BATCH_PROGRAM=/b{=1=}/velmo", "VELMO_BATCH_OUT=/o{}u't"}));
}

// --arithmetic reaches every run, through either engine; another value is refused.
TEST(BatchRun, ArithmeticIsPassedToEveryRun) {
  const BatchRunOptions o =
      parse_batch_run_options({"d", "--engine", "parallel", "--out", "o", "--arithmetic", "fast"})
          .value();
  const std::vector<std::string> cmd = parallel_command(o, 2);
  const auto at = std::find(cmd.begin(), cmd.end(), "--arithmetic");
  // An assertion that ends the test, since the next line reads the element after this one.
  ASSERT_NE(at, cmd.end());
  EXPECT_EQ(*(at + 1), "fast");
  EXPECT_LT(at, std::find(cmd.begin(), cmd.end(), "--index"));  // an option of velmo batch task
  EXPECT_NE(slurm_script(o, "/bin/velmo", {1}).find(" --arithmetic fast --list "),
            std::string::npos);
  EXPECT_THROW(parse_batch_run_options({"d", "--engine", "parallel", "--out", "o",
                                        "--arithmetic", "quick"}),
               ToolError);
}

// The job script run by sh with the array's variables set, the program replaced
// by one that prints its arguments: every path arrives as one argument, whatever
// it holds.
TEST(BatchRun, SlurmScriptQuotesItsPaths) {
  TempDir tmp;
  // Quotes of both kinds, a variable, a command substitution and spaces: sh would change or split
  // the name at any of them that was left unquoted.
  const std::string odd = tmp / "it's a \"dir\" $HOME `x`";
  const std::string printer = tmp / "print args";
  write_file(printer, "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>\\n' \"$a\"; done\n");
  chmod(printer.c_str(), 0755);
  BatchRunOptions o =
      parse_batch_run_options({"d", "--engine", "slurm", "--out", odd, "--jobs", "2",
                               "--cpus-per-task", "4", "--sbatch-arg", "--partition=short"})
          .value();
  const std::string script = slurm_script(o, printer, {1, 2, 3, 5});
  // sbatch reads its options from lines that begin with #SBATCH, so the newlines in the searched
  // text show that each option has a whole line. Indexes 1, 2, 3, 5 with --jobs 2 give 1-3,5%2.
  EXPECT_NE(script.find("\n#SBATCH --array=1-3,5%2\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\n#SBATCH --cpus-per-task=4\n"), std::string::npos);
  EXPECT_NE(script.find("\n#SBATCH --partition=short\n"), std::string::npos);
  write_file(tmp.path() / "job.sh", script);
  ProcessOptions po;
  po.capture = true;
  setenv("SLURM_ARRAY_TASK_ID", "5", 1);
  setenv("SLURM_CPUS_PER_TASK", "4", 1);
  const ProcessResult r = run_process({"sh", tmp / "job.sh"}, po);
  // setenv changes the whole test process, so the variables are removed again before other tests
  // run in it.
  unsetenv("SLURM_ARRAY_TASK_ID");
  unsetenv("SLURM_CPUS_PER_TASK");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "<batch>\n<task>\n<--out>\n<" + odd + ">\n<--threads>\n<4>\n<--list>\n<" +
                          odd + "/.batch/scenarios.txt>\n<--index>\n<5>\n");
}

TEST(BatchRun, OptionsAndListsAreChecked) {
  TempDir tmp;
  // A run is named after its file without the extension, so these two files in different folders
  // both claim the name x.
  write_file(tmp.path() / "a" / "x.toml", "");
  write_file(tmp.path() / "b" / "x.toml", "");
  // The name summary is reserved: velmo batch summarize writes its results to a folder of that
  // name in OUT.
  write_file(tmp.path() / "a" / "summary.toml", "");
  write_file(tmp.path() / "list.txt", "# two of one name\na/x.toml\n\nb/x.toml\n");
  write_file(tmp.path() / "gone.txt", "a/x.toml\nc/y.toml\n");
  // Options of one engine are refused with the other. In the last row the newline would otherwise
  // start a second #SBATCH line in the job script.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } options[] = {
      {{"d", "--out", "o"}, "--engine is required"},
      {{"d", "--engine", "pbs", "--out", "o"}, "parallel or slurm"},
      {{"d", "--engine", "parallel", "--out", "o", "--wait"}, "for --engine slurm"},
      {{"d", "--engine", "slurm", "--out", "o", "--hosts", "h"}, "for --engine parallel"},
      {{"d", "--engine", "slurm", "--out", "o", "--jobs", "0"}, "--jobs: \"0\" is not an integer from 1"},
      {{"d", "--engine", "slurm", "--out", "o", "--sbatch-arg", "x\n#SBATCH -y"},
       "one sbatch option"},
  };
  for (const auto& c : options)
    test_support::expect_batch_error([&] { parse_batch_run_options(c.args); }, c.message);
  const struct {
    std::string source, message;
  } lists[] = {
      {tmp / "a", "run name \"summary\" is reserved"},
      {tmp / "list.txt", "also used by"},
      {tmp / "gone.txt", "gone.txt:2: c/y.toml: no such file"},
      {tmp / "none", "neither a directory nor a readable list file"},
  };
  for (const auto& c : lists)
    test_support::expect_batch_error([&] { list_scenarios(c.source); }, c.message);
  // The folder was refused above because of this file; without it the same folder gives a list of
  // one.
  fs::remove(tmp.path() / "a" / "summary.toml");
  const std::vector<BatchScenario> one = list_scenarios(tmp / "a");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].name, "x");
  EXPECT_EQ(one[0].file, tmp / "a/x.toml");
}

TEST(BatchRun, RefusesAnOutThatIsNotABatch) {
  TempDir tmp;
  write_file(tmp.path() / "s" / "a.toml", "");
  write_file(tmp.path() / "mine" / "notes.txt", "keep");
  const test_support::CommandResult r = test_support::run_quietly([&] {
    return batch_run_main({tmp / "s", "--engine", "parallel", "--out", tmp / "mine"});
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "velmo batch run: " + tmp / "mine" +
                       ": exists and is not the output of a batch; nothing written\n");
  EXPECT_EQ(read_file(tmp.path() / "mine" / "notes.txt"), "keep");
  EXPECT_FALSE(fs::exists(tmp.path() / "mine" / ".batch"));
}

TEST(BatchRun, RunStatusOfADirectory) {
  TempDir tmp;
  write_file(tmp.path() / "f" / "run.json", R"({"status": "finished"})");
  write_file(tmp.path() / "s" / "run.json",
             R"({"status": "stopped", "stop": {"site": 2, "message": "step too large"}})");
  write_file(tmp.path() / "e" / "error.txt", "velmo run exited with status 1: bad\nmore\n");
  write_file(tmp.path() / "j" / "run.json", "{");
  write_file(tmp.path() / "n" / "other", "");
  const struct {
    const char* dir;
    RunState state;
    std::string detail;
  } cases[] = {
      {"f", RunState::Finished, ""},
      {"s", RunState::Stopped, "step too large"},
      {"e", RunState::Failed, "velmo run exited with status 1: bad"},
      {"j", RunState::Failed, (tmp.path() / "j" / "run.json").string() + ":1: not valid JSON"},
      {"n", RunState::Failed, "no run.json"},
      {"absent", RunState::Missing, ""},
  };
  for (const auto& c : cases) {
    const RunStatus s = run_status(tmp.path() / c.dir);
    EXPECT_EQ(s.state, c.state) << c.dir;
    EXPECT_EQ(s.detail, c.detail) << c.dir;
  }
}

// The rank is p times (n - 1), counted from 0 in sorted values. For p = 0.16 and five values it is
// 0.64, giving 1 + 0.64 * (2 - 1) = 1.64; for 0.84 it is 3.36, giving 8 + 0.36 * (16 - 8) = 10.88.
// At p = 1 the rank is the last element, with no neighbour above it.
TEST(Summarize, PercentilesInterpolateBetweenRanks) {
  const std::vector<double> v = {1, 2, 4, 8, 16};
  EXPECT_EQ(percentile(v, 0.5), 4.0);
  EXPECT_DOUBLE_EQ(percentile(v, 0.16), 1.64);   // rank 0.64
  EXPECT_DOUBLE_EQ(percentile(v, 0.84), 10.88);  // rank 3.36
  EXPECT_EQ(percentile(v, 1.0), 16.0);
  EXPECT_EQ(percentile(std::vector<double>{3}, 0.16), 3.0);
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

// A run that did not finish is told by its error, whatever velmo run printed after it
// (the results' lines, the legacy files' note) or before it (progress, warnings).
TEST(BatchRun, AFailedRunIsToldByItsError) {
  // The expected line loses its "velmo run: " prefix. Progress and warnings with that same prefix
  // are passed over, and a problem in the scenario file is preferred to the closing count of
  // problems. When no line is recognised as an error, the last one printed is taken.
  const struct {
    const char* printed;
    int status;
    std::string line;  // error.txt's first line after "velmo run exited with status N: "
  } cases[] = {
      {"velmo run: site 1/2 S1 done (elapsed 0:01)\n"
       "velmo run: /o/a: cannot write (No space left on device)\n"
       "legacy files: not written (area[1].moment = 3.98e+26 (M0, F8.3) does not fit)\n",
       2, "/o/a: cannot write (No space left on device)"},
      {"velmo run: warning: a far record\nrecords: /o/a/records.dat\n"
       "velmo run: exports: /o/a/exports: cannot write (Disk quota exceeded)\n"
       "legacy files: not written (x does not fit)\nvelmo run: site 2/2 S2 done (elapsed 0:02)\n",
       2, "exports: /o/a/exports: cannot write (Disk quota exceeded)"},
      {"/s/a.toml:3: area[1].length: expected a number\n/s/a.toml:9: medium: missing\n"
       "velmo run: 2 problems in /s/a.toml; nothing written\n",
       1, "/s/a.toml:3: area[1].length: expected a number"},
      {"something else\nits last line\n", 3, "its last line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    TempDir tmp;
    const std::string program = tmp / "fake-velmo";
    // The text sits in single quotes in the script, so a new row must not contain one. Printing it
    // through %s keeps percent signs and backslashes as they are.
    write_file(program, "#!/bin/sh\nprintf '%s' '" + std::string(c.printed) + "'\nexit " +
                            std::to_string(c.status) + "\n");
    chmod(program.c_str(), 0755);
    // a.toml is never created, as the fake program ignores its arguments; its name still decides
    // the run folder, out/a.
    const test_support::CommandResult r = test_support::run_quietly([&] {
      return batch_task_main({"--out", tmp / "out", "--velmo", program, "--", tmp / "a.toml"});
    });
    // The task itself returns 1 whichever status the program ended with; that status is kept in
    // error.txt.
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string error = read_file(tmp.path() / "out" / "a" / "error.txt");
    EXPECT_EQ(error.substr(0, error.find('\n')),
              "velmo run exited with status " + std::to_string(c.status) + ": " + c.line);
    EXPECT_EQ(run_status(tmp.path() / "out" / "a").state, RunState::Failed);
  }
}

}  // namespace
}  // namespace velmo
