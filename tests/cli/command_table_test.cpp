// Every command's help and usage errors, through the built program: the one contract
// of the command line (cli/command_line.h) for each of them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;

struct Outcome {
  int status;
  std::string out, err;
};

std::string quoted(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) line += " '" + w + "'";
  return line;
}

// velmo WORDS ARGS in the scratch directory's work/ folder.
Outcome velmo(const ScratchDir& dir, const std::vector<std::string>& words,
              const std::vector<std::string>& args) {
  const std::string out = (dir.root() / "out").string(), err = (dir.root() / "err").string();
  const std::string line = "cd '" + dir.work().string() + "' && '" VELMO_BINARY "'" + quoted(words) +
                           quoted(args) + " >'" + out + "' 2>'" + err + "' </dev/null";
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test_support::read_file(out),
          test_support::read_file(err)};
}

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

struct Row {
  std::vector<std::string> words;  // after "velmo"
  std::vector<std::string> needs;  // what the command needs besides, so that an error
                                   // is of the option tested
  std::string number;              // a numeric option; "" where the command has none
};

const Row kCommands[] = {
    {{"run"}, {"s.toml"}, "--threads"},
    {{"vary"}, {"s.toml", "-o", "d"}, "--draws"},
    {{"batch"}, {}, ""},
    {{"batch", "run"}, {"d", "--engine", "parallel", "-o", "o"}, "--jobs"},
    {{"batch", "summarize"}, {"o"}, ""},
    {{"scenario-from-legacy"}, {"p.par", "-o", "s.toml"}, ""},
    {{"source-model"}, {"--origin", "135,35", "--dip", "80", "--length", "10", "-o", "m.toml"}, "--strike"},
    {{"gmpe"}, {"--model", "bssa14", "--vs30", "400"}, "--mw"},
    // Converted by another branch; they pass once both are merged.
    {{"import-records"}, {"a.txt", "-o", "fort.2"}, "--dt"},
    {{"import-amplification"}, {"a.txt", "-o", "fort.1"}, ""},
    {{"export-records"}, {"records.dat", "-o", "d"}, ""},
    {{"report"}, {"records.dat"}, "--damping"},
};

void PrintTo(const Row& row, std::ostream* os) { *os << joined(row.words); }

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The usage error's one line: "velmo CMD: <what>; see 'velmo CMD --help'".
void expect_usage_error(const Outcome& r, const std::string& command, const std::string& holds) {
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string start = command + ": ", end = "; see '" + command + " --help'\n";
  EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
  ASSERT_GE(r.err.size(), end.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_NE(r.err.find(holds), std::string::npos) << r.err;
}

class CommandTable : public testing::TestWithParam<Row> {};

TEST_P(CommandTable, HelpAndUsageErrorsAreAlike) {
  const Row& c = GetParam();
  const std::string command = "velmo " + joined(c.words);
  ScratchDir dir;
  const Outcome help = velmo(dir, c.words, {"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.err, "");
  EXPECT_NE(help.out.find("Usage:"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Example:"), std::string::npos) << help.out;
  if (c.words.size() == 1) {
    EXPECT_EQ(velmo(dir, {"help"}, c.words).out, help.out);
  }
  expect_usage_error(velmo(dir, c.words, with(c.needs, {"--bogus"})), command, "--bogus");
  if (!c.number.empty())
    expect_usage_error(velmo(dir, c.words, with(c.needs, {c.number, "many"})), command,
                       c.number + ": \"many\"");
  // Nothing written by a refusal or the help.
  EXPECT_TRUE(fs::is_empty(dir.work())) << command;
}

// One test per command, named after it ("batch_run").
std::string row_name(const testing::TestParamInfo<Row>& info) {
  std::string name = joined(info.param.words);
  for (char& ch : name)
    if (ch == ' ' || ch == '-') ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, CommandTable, testing::ValuesIn(kCommands), row_name);

// `velmo run help` is not a scenario file unless one of that name exists; a file
// that cannot be read is refused with the system's reason.
TEST(RunCommandLine, TellsHelpAndUnreadableFilesApart) {
  ScratchDir dir;
  expect_usage_error(velmo(dir, {"run"}, {"help"}), "velmo run", "--help");
  const Outcome missing = velmo(dir, {"run"}, {"nothere.toml"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nothere.toml:1: cannot read the scenario file (No such file or directory)\n"),
            std::string::npos)
      << missing.err;
  test_support::write_file(dir.work() / "help", "title = \"a scenario named help\"\n");
  const Outcome named = velmo(dir, {"run"}, {"help"});
  EXPECT_EQ(named.status, 1);
  EXPECT_NE(named.err.find("help:1: area: missing"), std::string::npos) << named.err;
}

}  // namespace
}  // namespace velmo
