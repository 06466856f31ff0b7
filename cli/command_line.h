// The command line of every command: its options declared once, with their help, and
// parsed one way.
//
//   CommandLine cli("velmo run", "Synthesise the records of a scenario file.",
//                   "velmo run quake.toml --out quake");
//   std::string scenario, out;
//   double damping = 5.0;
//   cli.positional("SCENARIO", scenario, "the scenario file (TOML)");
//   cli.text("-o,--out", out, "DIR", "the output directory");
//   cli.number("--damping", damping, "%", "damping of the response spectra");
//   if (const auto done = cli.parse(args)) return *done;  // --help was printed: 0
//
// Conventions:
// - `-h/--help` on every command prints the usage, every option with its unit and
//   default, and the example, on standard output; parse() then returns 0.
// - A usage error throws ToolError (status 1) worded "<what>; see 'CMD --help'";
//   command_main puts the command's name in front.
// - Numbers are read whole, as decimal or exponent notation, finite: "--damping:
//   "5x" is not a number (%)" (tool/number_text.h). Integers likewise, with their range.
// - A value option given twice is a usage error; list options take one
//   comma-separated value or repeat.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace velmo {

class CommandLine {
 public:
  CommandLine(std::string program, std::string summary, std::string example);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // A required positional argument (NAME as the usage shows it).
  void positional(const std::string& name, std::string& value, const std::string& help);
  // Optional positional arguments, any number of them.
  void positionals(const std::string& name, std::vector<std::string>& values, const std::string& help);
  // `names`: "-o,--out" or "--title". `meta`: what the value is (FILE, DIR, LIST).
  void text(const std::string& names, std::string& value, const std::string& meta,
            const std::string& help, bool required = false);
  // Repeatable; each occurrence one value.
  void texts(const std::string& names, std::vector<std::string>& values, const std::string& meta,
             const std::string& help);
  // `unit` is shown in the help and in the error ("km", "s", "%", "" for none).
  void number(const std::string& names, double& value, const std::string& unit,
              const std::string& help, bool required = false);
  void number(const std::string& names, std::optional<double>& value, const std::string& unit,
              const std::string& help);
  void integer(const std::string& names, long& value, long low, long high, const std::string& help);
  void flag(const std::string& names, bool& value, const std::string& help);
  // One of `choices`.
  void choice(const std::string& names, std::string& value, const std::vector<std::string>& choices,
              const std::string& help);

  // Parses the arguments after the command's name. Returns 0 where help was printed
  // (nothing else to do), nullopt where the command should run.
  std::optional<int> parse(const std::vector<std::string>& args);

  // The help text as --help prints it.
  std::string help() const;
  const std::string& program() const { return program_; }

 private:
  std::string program_;
  std::string example_;
  std::unique_ptr<CLI::App> app_;
};

// The usage error of `program`: "<what>; see 'PROGRAM --help'", status 1.
[[noreturn]] void usage_error(const std::string& program, const std::string& what);

}  // namespace velmo
