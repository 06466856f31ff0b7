#include "batch/commands.h"

#include <iostream>

#include "batch/batch_run.h"
#include "batch/summarize.h"

namespace velmo {

int batch_main(const std::vector<std::string>& args) {
  const std::string sub = args.empty() ? "" : args[0];
  const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  if (sub == "run") return batch_run_main(rest);
  if (sub == "summarize") return summarize_main(rest);
  if (sub == "task") return batch_task_main(rest);
  std::cerr << "velmo batch: run or summarize was expected\n";
  return 1;
}

}  // namespace velmo
