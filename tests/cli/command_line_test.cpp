/*
 * Checks how CommandLine turns an argument list into values of the caller's variables, and how
 * parse_number reads one number. Each CommandLine test binds a fresh Options through command_of,
 * parses, then looks at the fields, the returned optional or the text of the ToolError. Parsing
 * writes into that Options after command_of has returned, so it must outlive the CommandLine.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tool/number_text.h"
#include "tool/tool_error.h"

namespace velmo {
namespace {

// The initial values are the defaults the tests expect back. depth is optional so that "not given"
// differs from every number.
struct Options {
  std::string input, out, format = "sac";
  double damping = 5.0;
  std::optional<double> depth;
  long draws = 10;
  bool force = false;
  std::vector<std::string> titles;
};

// A command of every kind of option, as the commands declare theirs.
std::unique_ptr<CommandLine> command_of(Options& o) {
  // The name "velmo try" comes back at the end of each usage error, so changing it here breaks the
  // wording test.
  auto cli = std::make_unique<CommandLine>("velmo try", "Try the command line.", "velmo try in.dat -o out");
  cli->positional("INPUT", o.input, "the input file");
  // The last argument makes --out required: {"in.dat"} alone is refused with "--out is required".
  cli->text("-o,--out", o.out, "DIR", "the output directory", true);
  cli->number("--damping", o.damping, "%", "damping of the response spectra");
  cli->number("--depth", o.depth, "km", "focal depth");
  cli->integer("--draws", o.draws, 1, 1000, "number of draws");
  cli->flag("--force", o.force, "replace an existing output");
  cli->choice("--format", o.format, {"sac", "mseed"}, "export format");
  cli->texts("--title", o.titles, "TEXT", "a title, once per record");
  return cli;
}

// Gives the refusal's message, or "(accepted)" if parse does not throw. That text matches none of
// the expected messages, so a bad argument let through fails its case visibly.
std::string usage_error_of(const std::vector<std::string>& args) {
  Options o;
  try {
    command_of(o)->parse(args);
  } catch (const ToolError& e) {
    EXPECT_EQ(e.status(), kExitRefused);
    return e.what();
  }
  return "(accepted)";
}

TEST(CommandLine, ReadsEveryKindOfOption) {
  Options o;
  // Mixes the accepted spellings: a value as the next word or after '=', an exponent, a leading
  // '+', and a repeated --title that appends in order.
  const auto done = command_of(o)->parse({"in.dat", "--out", "d", "--damping", "2.5e0", "--depth=12",
                                          "--draws", "+7", "--force", "--format", "mseed",
                                          "--title", "A B", "--title", "C"});
  // An empty result means there is no exit status yet and the command should go on; --help gives 0
  // instead.
  EXPECT_FALSE(done.has_value());
  EXPECT_EQ(o.input, "in.dat");
  EXPECT_EQ(o.out, "d");
  EXPECT_EQ(o.damping, 2.5);
  EXPECT_EQ(o.depth, 12.0);
  EXPECT_EQ(o.draws, 7);
  EXPECT_TRUE(o.force);
  EXPECT_EQ(o.format, "mseed");
  EXPECT_EQ(o.titles, (std::vector<std::string>{"A B", "C"}));
}

TEST(CommandLine, DefaultsStayWhereNotGiven) {
  Options o;
  command_of(o)->parse({"in.dat", "-o", "d"});
  EXPECT_EQ(o.damping, 5.0);
  EXPECT_FALSE(o.depth.has_value());
  EXPECT_EQ(o.draws, 10);
  EXPECT_EQ(o.format, "sac");
}

TEST(CommandLine, UsageErrorsHaveOneWording) {
  const struct {
    std::vector<std::string> args;
    std::string starts;
  } cases[] = {
      {{"in.dat", "-o", "d", "--damping", "5x"}, "--damping: \"5x\" is not a number (%)"},
      {{"in.dat", "-o", "d", "--damping", "nan"}, "--damping: \"nan\" is not a number (%)"},
      {{"in.dat", "-o", "d", "--draws", "0"}, "--draws: \"0\" is not an integer from 1 to 1000"},
      {{"in.dat", "-o", "d", "--draws", "2.5"}, "--draws: \"2.5\" is not an integer"},
      {{"in.dat"}, "--out is required"},
      {{"-o", "d"}, "INPUT is required"},
      {{"in.dat", "-o", "d", "--bogus"}, "The following argument was not expected: --bogus"},
      {{"in.dat", "-o", "d", "--format", "wav"}, "--format: wav not in {sac,mseed}"},
  };
  for (const auto& c : cases) {
    const std::string message = usage_error_of(c.args);
    // Only the start is compared, so a case may leave out the tail: the one for "2.5" stops before
    // the range.
    EXPECT_EQ(message.rfind(c.starts, 0), 0u) << message;
    EXPECT_TRUE(message.ends_with("; see 'velmo try --help'")) << message;
  }
}

TEST(CommandLine, HelpShowsUnitsDefaultsAndExample) {
  Options o;
  const auto cli = command_of(o);
  const std::string help = cli->help();
  for (const char* part : {"Try the command line.", "--damping", "(%)", "5", "--out", "DIR",
                           "sac|mseed", "Example:\n  velmo try in.dat -o out", "-h,--help"})
    EXPECT_NE(help.find(part), std::string::npos) << part << " in\n" << help;
  testing::internal::CaptureStdout();
  const auto done = cli->parse({"--help"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), help);
  // Help wins over the required arguments: INPUT and --out are both missing here, yet nothing is
  // thrown.
  EXPECT_EQ(done, 0);
}

// The whole text must be the number, so blanks at either end are refused; 1e999 is refused because
// it exceeds the range of a double.
TEST(ParseNumber, ReadsWholeFiniteNumbers) {
  EXPECT_EQ(parse_number("-1.5e3", "x", ""), -1500.0);
  EXPECT_EQ(parse_number("+0.25", "x", ""), 0.25);
  for (const char* bad : {"", " 1", "1 ", "1,5", "0x10", "inf", "1e999", "--1"})
    EXPECT_THROW(parse_number(bad, "x", "km"), ToolError) << bad;
}

}  // namespace
}  // namespace velmo
