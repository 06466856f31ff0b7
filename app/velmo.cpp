// velmo: strong-motion synthesis for a scenario earthquake.
//
// With no arguments, the console program: the two file names are read from
// standard input; progress lines and stop messages go to standard output, a fatal
// input diagnostic to standard error; standard output that cannot be written is a
// fatal error too (exit status 2). With a command name as first argument, that
// command runs with the remaining arguments (the table below), under the tools' one
// mapping of errors to messages and exit statuses (tool/command_main.h): 0 success,
// 1 refused, 2 failed, 128 + N on signal N; no exception escapes.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/commands.h"
#include "formats/commands.h"
#include "run/driver.h"
#include "scenario/commands.h"
#include "tool/command_main.h"

namespace {

using CommandMain = int (*)(const std::vector<std::string>& args);

struct Command {
  std::string_view name;
  CommandMain main;
};

// One line per command; each tool declares its entry point in its own header.
constexpr Command kCommands[] = {
    {"import-records", velmo::import_records_main},
    {"import-amplification", velmo::import_amplification_main},
    {"export-records", velmo::export_records_main},
    {"run", velmo::run_main},
    {"scenario-from-legacy", velmo::scenario_from_legacy_main},
    {"vary", velmo::vary_main},
    {"batch", velmo::batch_main},
};

int unknown_command(std::string_view name) {
  std::cerr << "velmo: unknown command \"" << name << "\"; commands:";
  for (const Command& c : kCommands)
    if (c.main) std::cerr << ' ' << c.name;
  std::cerr << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc <= 1) {
    // A closed pipe on standard output makes the write fail (EPIPE), which ends the
    // run with a diagnostic, instead of ending the process silently by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    return velmo::run_program(stdin, std::cerr);
  }
  const std::string_view name = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  for (const Command& c : kCommands)
    if (c.main && c.name == name)
      return velmo::command_main("velmo " + std::string(name), [&] { return c.main(args); });
  return unknown_command(name);
}
