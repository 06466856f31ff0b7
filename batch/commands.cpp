/*
 * Hands the arguments of velmo batch to the subcommand named by the first of them. The
 * subcommand's function gets the remaining words and its return value becomes the exit status;
 * only the help and the usage errors are dealt with here.
 */
#include "batch/commands.h"

#include <iostream>

#include "batch/batch_run.h"
#include "batch/summarize.h"
#include "cli/command_line.h"

namespace velmo {

namespace {

constexpr const char* kBatchHelp =
    "Runs and summarizes many scenarios: velmo run on every scenario of a folder or list (GNU\n"
    "parallel or a Slurm job array), then the spread of the motion over the runs.\n"
    "Usage: velmo batch SUBCOMMAND [OPTIONS] ...\n\n"
    "Subcommands:\n"
    "  run                             every scenario through velmo run (velmo batch run --help)\n"
    "  summarize                       median and percentiles per site (velmo batch summarize --help)\n\n"
    "Options:\n"
    "  -h,--help                       print this help and exit\n\n"
    "Example:\n"
    "  velmo batch run study --engine parallel --out study-runs && velmo batch summarize study-runs\n";

}  // namespace

// `velmo batch task` is the one run of a batch that the engines start; it is not
// for users, so the help does not list it.
int batch_main(const std::vector<std::string>& args) {
  const std::string sub = args.empty() ? "" : args[0];
  // Skips the subcommand's name. With no arguments the offset must be 0, as begin() + 1 would lie
  // past the end.
  const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  if (sub == "run") return batch_run_main(rest);
  if (sub == "summarize") return summarize_main(rest);
  if (sub == "task") return batch_task_main(rest);
  if (sub == "-h" || sub == "--help") {
    std::cout << kBatchHelp;
    return 0;
  }
  // Reached for an unknown word and for none; an empty first argument counts as none. No return
  // follows, so the function relies on usage_error not coming back.
  usage_error("velmo batch", sub.empty() ? std::string("a subcommand (run or summarize) is needed")
                                         : "unknown subcommand \"" + sub + "\" (run or summarize)");
}

}  // namespace velmo
