// The run driver: the dialogue, the opening of the six files, the site table
// checks and the loop over the sites. Most cases run the built velmo in a
// scratch directory; the loop itself is also driven in-process with a stand-in
// per-site step, so that its order and its stops can be watched site by site.
#include "run/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

using test_support::run_velmo_binary;
using test_support::RunResult;
using test_support::ScratchDir;
namespace fs = std::filesystem;

const std::string kPrompt1 = " INPUT FILE NAME(WITHIN 80 LETTERS)?\n";
const std::string kPrompt2 = " OUTPUT FILE NAME(WITHIN 80 LETTERS)?\n";
const std::string kPrompts = kPrompt1 + kPrompt2;
const std::string kAnswers = "par.dat\nout.dat\n";

// A site table: the count line, then `lines` site lines; the last one gets
// `last_depth` as its depth field.
std::string site_table(const char* count, int lines, const char* last_depth = "   0.000") {
  std::string t = std::string(count) + "\n";
  for (int i = 1; i <= lines; ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%8.3f%8.3f%s\n", 135.0 + 0.01 * i, 35.0 + 0.005 * i,
                  i == lines ? last_depth : "   0.000");
    t += buf;
  }
  return t;
}

// ------------------------------------------------------------- runs of velmo

struct Case {
  const char* name;
  std::map<std::string, std::string> before;  // files in the work folder at the start
  std::string input = kAnswers;               // standard input
  std::string out = kPrompts;                 // standard output, exactly
  int status = 0;
  std::vector<std::string> diagnostic{};           // parts of the one stderr line (status != 0)
  std::vector<std::string> created{};              // files the run creates empty
  std::function<void(const ScratchDir&)> setup{};  // directories, links
};

const std::string kThreeSites = site_table("    3", 3);

std::vector<Case> cases() {
  const std::string name80(80, 'p');
  return {
      // Normal ends before any site.
      {.name = "no sites: missing files are created empty",
       .before = {{"fort.3", "    0\n"}},
       .created = {"par.dat", "out.dat", "fort.1", "fort.2", "fort.4"}},
      {.name = "negative count: no site line is read",
       .before = {{"fort.3", "   -1\n    bad line\n"}},
       .created = {"par.dat", "out.dat", "fort.1", "fort.2", "fort.4"}},
      {.name = "63 sites: too many, before any site line",
       .before = {{"fort.3", "   63\n"}},
       .out = kPrompts + " too many sites\n",
       .created = {"par.dat", "out.dat", "fort.1", "fort.2", "fort.4"}},
      {.name = "62 sites accepted and all read: the 62nd is below the surface",
       .before = {{"fort.3", site_table("   62", 62, "   0.500")}},
       .out = kPrompts + " Site has to be on surface in this program\n",
       .created = {"par.dat", "out.dat", "fort.1", "fort.2", "fort.4"}},
      {.name = "short site table",
       .before = {{"fort.3", site_table("    3", 2)}},
       .out = kPrompts + " error in fort.3\n",
       .created = {"par.dat", "out.dat", "fort.1", "fort.2", "fort.4"}},
      {.name = "last site at depth 0.5: no progress line, old output kept",
       .before = {{"fort.3", site_table("    3", 3, "   0.500")}, {"out.dat", "OLD RECORD\r\n"}},
       .out = kPrompts + " Site has to be on surface in this program\n",
       .created = {"par.dat", "fort.1", "fort.2", "fort.4"}},
      {.name = "depth 0.001 is not the surface",
       .before = {{"fort.3", site_table("    1", 1, "   0.001")}},
       .out = kPrompts + " Site has to be on surface in this program\n",
       .created = {"par.dat", "out.dat", "fort.1", "fort.2", "fort.4"}},

      // The answers.
      {.name = "a name longer than 80 characters: only the first 80 are used",
       .before = {{"fort.3", "    0\n"}},
       .input = name80 + "qqq\nout.dat\n",
       .created = {name80, "out.dat", "fort.1", "fort.2", "fort.4"}},
      {.name = "blanks around the names and CR LF line ends",
       .before = {{"fort.3", "    0\n"}},
       .input = "   par.dat  \r\n out.dat\r\n",
       .created = {"par.dat", "out.dat", "fort.1", "fort.2", "fort.4"}},
      {.name = "last answer without a line end",
       .before = {{"fort.3", "    0\n"}},
       .input = "par.dat\nout.dat",
       .created = {"par.dat", "out.dat", "fort.1", "fort.2", "fort.4"}},
      {.name = "end of input at the first prompt",
       .before = {{"fort.3", "    0\n"}},
       .input = "",
       .out = kPrompt1,
       .status = kFatalStatus,
       .diagnostic = {"end of file during read", "unit 5", "\"standard input\""}},
      {.name = "end of input at the second prompt: nothing is opened",
       .before = {{"fort.3", "    0\n"}},
       .input = "par.dat\n",
       .status = kFatalStatus,
       .diagnostic = {"end of file during read", "unit 5", "\"standard input\""}},
      {.name = "empty first answer: nothing is created",
       .before = {{"fort.3", "    0\n"}},
       .input = "      \nout.dat\n",
       .status = kFatalStatus,
       .diagnostic = {"unit 101", "first prompt", "empty"}},
      {.name = "empty second answer: only the parameter file is opened",
       .before = {{"fort.3", "    0\n"}},
       .input = "par.dat\n\n",
       .status = kFatalStatus,
       .diagnostic = {"unit 102", "second prompt", "empty"},
       .created = {"par.dat"}},

      {.name = "a NUL in the second answer: no file opened under the cut name",
       .before = {{"fort.3", "    0\n"}},
       .input = std::string("par.dat\nout\0.dat\n", 17),
       .status = kFatalStatus,
       .diagnostic = {"unit 102", "second prompt", "NUL"},
       .created = {"par.dat"}},

      // Files that cannot be opened, in the order 101, 102, 1, 2, 3, 4.
      {.name = "parameter file is a directory",
       .before = {{"fort.3", "    0\n"}},
       .status = kFatalStatus,
       .diagnostic = {"unit 101", "\"par.dat\"", "directory"},
       .setup = [](const ScratchDir& d) { d.mkdir("par.dat"); }},
      {.name = "output file is a directory",
       .before = {{"fort.3", "    0\n"}},
       .status = kFatalStatus,
       .diagnostic = {"unit 102", "\"out.dat\"", "directory"},
       .created = {"par.dat"},
       .setup = [](const ScratchDir& d) { d.mkdir("out.dat"); }},
      {.name = "fort.2 is a directory",
       .before = {{"fort.3", "    0\n"}},
       .status = kFatalStatus,
       .diagnostic = {"unit 2", "\"fort.2\"", "directory"},
       .created = {"par.dat", "out.dat", "fort.1"},
       .setup = [](const ScratchDir& d) { d.mkdir("fort.2"); }},
      {.name = "output file in a missing folder",
       .before = {{"fort.3", "    0\n"}},
       .input = "par.dat\nno/such/out.dat\n",
       .status = kFatalStatus,
       .diagnostic = {"unit 102", "\"no/such/out.dat\"", "No such file"},
       .created = {"par.dat"}},

      // The site table's fatal errors.
      {.name = "empty fort.3",
       .before = {{"fort.3", ""}},
       .status = kFatalStatus,
       .diagnostic = {"end of file during read", "unit 3", "\"fort.3\""},
       .created = {"par.dat", "out.dat", "fort.1", "fort.2", "fort.4"}},
      {.name = "site count not an integer",
       .before = {{"fort.3", "  3.0\n"}},
       .status = kFatalStatus,
       .diagnostic = {"input conversion error", "unit 3", "\"fort.3\"", "line 1"},
       .created = {"par.dat", "out.dat", "fort.1", "fort.2", "fort.4"}},
      {.name = "site field not a number",
       .before = {{"fort.3", "    2\n 135.000  35.000   0.000\n 135.0x0  35.000   0.000\n"}},
       .status = kFatalStatus,
       .diagnostic = {"input conversion error", "unit 3", "\"fort.3\"", "line 3", "135.0x0"},
       .created = {"par.dat", "out.dat", "fort.1", "fort.2", "fort.4"}},

      // The output file is one of the inputs: refused before anything is written.
      {.name = "output file is fort.3",
       .before = {{"fort.3", kThreeSites}},
       .input = "par.dat\nfort.3\n",
       .status = kFatalStatus,
       .diagnostic = {"\"fort.3\" (unit 102) is also the input file \"fort.3\" (unit 3)"},
       .created = {"par.dat", "fort.1", "fort.2", "fort.4"}},
      {.name = "output file is the parameter file under another name",
       .before = {{"fort.3", kThreeSites}, {"par.dat", "   2.700   3.500\n"}},
       .input = "par.dat\n./par.dat\n",
       .status = kFatalStatus,
       .diagnostic = {"\"./par.dat\" (unit 102) is also the input file \"par.dat\" (unit 101)"},
       .created = {"fort.1", "fort.2", "fort.4"}},
      {.name = "output file is a missing fort.4 (created by unit 102, then opened by unit 4)",
       .before = {{"fort.3", kThreeSites}},
       .input = "par.dat\nfort.4\n",
       .status = kFatalStatus,
       .diagnostic = {"also the input file \"fort.4\" (unit 4)"},
       .created = {"par.dat", "fort.1", "fort.2", "fort.4"}},
      {.name = "output file is a hard link to fort.1",
       .before = {{"fort.3", kThreeSites}, {"fort.1", "    1  0.00305216385\n"}},
       .status = kFatalStatus,
       .diagnostic = {"also the input file \"fort.1\" (unit 1)"},
       .created = {"par.dat", "fort.2", "fort.4"},
       .setup =
           [](const ScratchDir& d) { fs::create_hard_link(d.path("fort.1"), d.path("out.dat")); }},
  };
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class VelmoRun : public ::testing::TestWithParam<Case> {};

TEST_P(VelmoRun, ConsoleStatusAndFiles) {
  const Case& c = GetParam();
  ScratchDir dir;
  for (const auto& [name, text] : c.before) dir.write(name, text);
  if (c.setup) c.setup(dir);
  std::map<std::string, std::string> expected = dir.files();
  for (const std::string& name : c.created) {
    ASSERT_FALSE(expected.count(name)) << name;
    expected[name] = "";
  }

  const RunResult r = run_velmo_binary(dir, c.input);

  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  if (c.status == 0) {
    EXPECT_EQ(r.err, "");
  } else {
    // One line: "velmo: " and the diagnostic.
    EXPECT_TRUE(r.err.starts_with("velmo: ")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    for (const std::string& part : c.diagnostic) EXPECT_NE(r.err.find(part), r.err.npos) << r.err;
  }
  EXPECT_EQ(r.files, expected);
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string s;
  for (const char* p = info.param.name; *p && *p != ':'; ++p) {
    s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return s + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Driver, VelmoRun, ::testing::ValuesIn(cases()), case_name);

// A run over three sites of the bundled example: the prompts, then one progress
// line per site, nothing on the error stream, status 0, inputs untouched.
TEST(VelmoRunExample, ThreeSites) {
  const fs::path examples = fs::path(VELMO_SOURCE_DIR) / "examples";
  ScratchDir dir;
  for (const char* name : {"fort.1", "fort.2", "fort.4", "scenario.par"}) {
    fs::copy_file(examples / name, dir.path(name));
  }
  // The first three sites of the example; the fourth line is not read.
  const std::string table = test_support::read_file(examples / "fort.3");
  std::size_t cut = 0;
  for (int line = 0; line < 5; ++line) cut = table.find('\n', cut) + 1;
  dir.write("fort.3", "    3" + table.substr(table.find('\n'), cut - table.find('\n')));
  const auto inputs = dir.files();

  const RunResult r = run_velmo_binary(dir, "scenario.par\nsynthetic.dat\n", 600.0);

  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kPrompts + "  1/  3\n  2/  3\n  3/  3\n");
  for (const auto& [name, text] : inputs) EXPECT_EQ(r.files.at(name), text) << name;
  EXPECT_TRUE(r.files.count("synthetic.dat"));
}

// Standard output that cannot be written ends the run with status 2 and one line on
// standard error naming it, whether the device is full or the pipe closed (the
// program must not die of SIGPIPE); the user's old output file stays as it was.
TEST(VelmoStdout, AnUnwritableStandardOutputIsAFatalError) {
  struct Target {
    test_support::StdoutTo to;
    const char* error_text;
  };
  for (const Target t : {Target{test_support::StdoutTo::DevFull, "No space left on device"},
                         Target{test_support::StdoutTo::ClosedPipe, "Broken pipe"}}) {
    SCOPED_TRACE(t.error_text);
    if (t.to == test_support::StdoutTo::DevFull && !fs::exists("/dev/full")) continue;
    ScratchDir dir;
    dir.write("fort.3", kThreeSites);
    dir.write("out.dat", "OLD LINE 1\r\n");
    const RunResult r = run_velmo_binary(dir, kAnswers, 120.0, VELMO_BINARY, t.to);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, kFatalStatus);
    EXPECT_EQ(r.err, std::string("velmo: cannot write standard output: ") + t.error_text + "\n");
    EXPECT_EQ(r.files.at("out.dat"), "OLD LINE 1\r\n");
  }
}

// ------------------------------------------------------- the loop in-process

// Runs run_velmo in a scratch folder with a stand-in step; the console is
// captured, standard input is the given text.
class DriverLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(dir_.work());
    redirect_.emplace(console_);
  }
  void TearDown() override {
    redirect_.reset();
    fs::current_path(old_cwd_);
  }
  // Runs; returns the stop (status -1 and no message after a normal end).
  RunStop run(const std::string& answers, const SiteStep& step) {
    std::string text = answers;
    std::FILE* in = ::fmemopen(text.data(), text.size(), "r");
    EXPECT_NE(in, nullptr);
    RunStop stop(-1, "");
    try {
      run_velmo(in, step);
    } catch (const RunStop& s) {
      stop = s;
    }
    std::fclose(in);
    return stop;
  }
  ScratchDir dir_;
  std::ostringstream console_;
  std::optional<ConsoleRedirect> redirect_;
  fs::path old_cwd_;
};

TEST_F(DriverLoop, EverySiteRunsInOrderAfterItsProgressLine) {
  dir_.write("fort.3", site_table("   62", 62));
  std::string expected = kPrompts;
  for (int i = 1; i <= 62; ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3d/ 62\nsite %d at %.3f %.3f\n", i, i, 135.0 + 0.01 * i,
                  35.0 + 0.005 * i);
    expected += buf;
  }
  const RunStop stop = run(kAnswers, [](RunFiles&, const SiteTable& t, int ISITE) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "site %d at %.3f %.3f", ISITE, t.SLON[ISITE - 1],
                  t.SLAT[ISITE - 1]);
    console() << buf << '\n';
  });
  EXPECT_EQ(stop.status, -1) << stop.message;
  EXPECT_EQ(console_.str(), expected);
}

// The first record cuts the old output at its start; a stop at a later site
// leaves the records of the earlier sites in place and writes nothing more.
TEST_F(DriverLoop, StopAtALaterSiteKeepsTheEarlierRecords) {
  dir_.write("fort.3", kThreeSites);
  dir_.write("out.dat", "OLD LINE 1\r\nOLD LINE 2\r\nOLD LINE 3\r\n");
  const RunStop stop = run(kAnswers, [](RunFiles& f, const SiteTable&, int ISITE) {
    if (ISITE == 2) stop_run("error in fort.2");
    f.nout.write_line("record " + std::to_string(ISITE));
    f.nout.end_record();
  });
  EXPECT_EQ(stop.status, 0);
  EXPECT_EQ(stop.message, "error in fort.2");
  EXPECT_EQ(console_.str(), kPrompts + "  1/  3\n  2/  3\n error in fort.2\n");
  EXPECT_EQ(dir_.read("out.dat"), "record 1\r\n");
}

// A write that fails shows at the record that failed.
TEST_F(DriverLoop, AnOutputThatCannotBeWrittenEndsTheRunAtItsFirstRecord) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  dir_.write("fort.3", kThreeSites);
  const RunStop stop = run("par.dat\n/dev/full\n", [](RunFiles& f, const SiteTable&, int ISITE) {
    f.nout.write_line("record " + std::to_string(ISITE));
    f.nout.end_record();
  });
  EXPECT_EQ(stop.status, kFatalStatus);
  EXPECT_NE(stop.message.find("unit 102"), std::string::npos) << stop.message;
  EXPECT_NE(stop.message.find("/dev/full"), std::string::npos) << stop.message;
  EXPECT_EQ(console_.str(), kPrompts + "  1/  3\n");
}

// A console that takes lines up to `fails_at` (1-based) and refuses that one and the
// rest as a full device does.
class FailingConsole : public std::streambuf {
 public:
  explicit FailingConsole(int fails_at) : fails_at_(fails_at) {}
  std::string text;

 protected:
  int_type overflow(int_type c) override {
    if (line_ >= fails_at_) {
      errno = ENOSPC;
      return traits_type::eof();
    }
    text += traits_type::to_char_type(c);
    if (c == '\n') ++line_;
    return c;
  }

 private:
  int fails_at_;
  int line_ = 1;
};

// The failure ends the run as a fatal error, also where the lost line was a checked
// stop's message (a script must not take it for a run that ended well); the records
// written before stay whole.
TEST_F(DriverLoop, AConsoleLineThatCannotBeWrittenEndsTheRunAfterTheLastRecord) {
  struct Case {
    const char* name;
    int fails_at;              // console line refused
    std::string console, out;  // console lines taken, output file after the run
  };
  const Case cases[] = {
      {"progress line of site 3", 5, kPrompts + "  1/  3\n  2/  3\n", "record 1\r\nrecord 2\r\n"},
      {"stop message at site 2", 5, kPrompts + "  1/  3\n  2/  3\n", "record 1\r\n"},
      {"first prompt", 1, "", "OLD\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("fort.3", kThreeSites);
    dir_.write("out.dat", "OLD\r\n");
    FailingConsole buf(c.fails_at);
    std::ostream failing(&buf);
    const ConsoleRedirect redirect(failing);
    const bool stop_at_2 = std::string_view(c.name).starts_with("stop");
    const RunStop stop = run(kAnswers, [&](RunFiles& f, const SiteTable&, int ISITE) {
      if (stop_at_2 && ISITE == 2) stop_run("error in fort.2");
      f.nout.write_line("record " + std::to_string(ISITE));
      f.nout.end_record();
    });
    EXPECT_EQ(stop.status, kFatalStatus);
    EXPECT_EQ(stop.message, "cannot write standard output: No space left on device");
    EXPECT_EQ(buf.text, c.console);
    EXPECT_EQ(dir_.read("out.dat"), c.out);
  }
}

}  // namespace
}  // namespace velmo
