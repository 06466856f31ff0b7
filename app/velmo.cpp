// velmo: strong-motion synthesis for a scenario earthquake.
//
// With no arguments, the console program: the two file names are read from
// standard input; progress lines and stop messages go to standard output, a fatal
// input diagnostic to standard error; standard output that cannot be written is a
// fatal error too (exit status 2). On a terminal it first says, on standard error,
// where the commands are; standard output stays the console program's own.
//
// With a command name as first argument, that command runs with the remaining
// arguments (the table below), under the tools' one mapping of errors to messages and
// exit statuses (tool/command_main.h): 0 success, 1 refused, 2 failed, 128 + N on
// signal N; no exception escapes. `velmo --help`, `velmo help [COMMAND]` and
// `velmo --version` answer on standard output.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/commands.h"
#include "cli/command_line.h"
#include "formats/commands.h"
#include "gmpe/commands.h"
#include "report/report_main.h"
#include "run/driver.h"
#include "scenario/commands.h"
#include "sites/commands.h"
#include "source_model/commands.h"
#include "tool/command_main.h"
#include "tool/tool_error.h"
#include "version.h"

namespace {

using CommandMain = int (*)(const std::vector<std::string>& args);

struct Command {
  std::string_view name;
  CommandMain main;
  std::string_view summary;
};

// One line per command; each tool declares its entry point in its own header.
constexpr Command kCommands[] = {
    {"run", velmo::run_main, "synthesise the records of a scenario file (TOML)"},
    {"report", velmo::velmo_report_main, "peak values, spectra and plots of a record file"},
    {"import-records", velmo::import_records_main,
     "observed records in standard formats into a waveform-record file (fort.2)"},
    {"import-amplification", velmo::import_amplification_main,
     "amplification tables into a spectrum-record file (fort.1)"},
    {"export-records", velmo::export_records_main,
     "synthetic records out as SAC, miniSEED, AT2 or CSV"},
    {"scenario-from-legacy", velmo::scenario_from_legacy_main,
     "a scenario file from the console program's parameter and site files"},
    {"vary", velmo::vary_main, "variations of a scenario (start points, rupture velocity, rise time)"},
    {"batch", velmo::batch_main, "run and summarize many scenarios (GNU parallel or Slurm)"},
    {"source-model", velmo::source_model_main,
     "a scenario's fault areas from a magnitude (a characterized source model)"},
    {"amplification", velmo::amplification_main,
     "the amplification table of a soil profile or a Vs30 (SH transfer function)"},
    {"sites", velmo::sites_main, "a station table of grid points (velmo sites grid)"},
    {"gmpe", velmo::gmpe_main, "ground-motion models' medians and sigmas (BSSA14, Zhao 2006, SM99)"},
};

const Command* find_command(std::string_view name) {
  for (const Command& c : kCommands)
    if (c.name == name) return &c;
  return nullptr;
}

int print_overview() {
  std::cout << "velmo: strong-motion synthesis for a scenario earthquake.\n\n"
               "Usage: velmo COMMAND [OPTIONS] ...   (velmo COMMAND --help for its options)\n"
               "       velmo                         the console program: answers two prompts\n"
               "                                     on standard input (docs/console.md)\n\n"
               "Commands:\n";
  for (const Command& c : kCommands) {
    std::string name(c.name);
    name.resize(22, ' ');
    std::cout << "  " << name << c.summary << '\n';
  }
  std::cout << "\n  velmo help COMMAND    the help of a command\n"
               "  velmo --version       version, commit, build type and libraries\n";
  return 0;
}

int top_level(std::string_view name, const std::vector<std::string>& args) {
  if (name == "-h" || name == "--help") return print_overview();
  if (name == "--version") {
    std::cout << velmo::version_text();
    return 0;
  }
  if (name == "help") {
    if (args.empty()) return print_overview();
    if (const Command* c = find_command(args[0])) return c->main({"--help"});
    velmo::usage_error("velmo", "unknown command \"" + args[0] + "\"");
  }
  velmo::usage_error("velmo", "unknown command \"" + std::string(name) + "\"");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc <= 1) {
    if (::isatty(STDIN_FILENO))
      std::cerr << "velmo: the console program; 'velmo --help' lists the commands\n";
    // A closed pipe on standard output makes the write fail (EPIPE), which ends the
    // run with a diagnostic, instead of ending the process silently by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    return velmo::run_program(stdin, std::cerr, std::getenv("VELMO_THREADS"));
  }
  const std::string_view name = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (const Command* c = find_command(name))
    return velmo::command_main("velmo " + std::string(name), [&] { return c->main(args); });
  return velmo::command_main("velmo", [&] { return top_level(name, args); });
}
