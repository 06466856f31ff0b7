// The three commands as a user runs them: the built velmo with arguments.
#include "formats/commands.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/import_record.h"
#include "tests/formats/format_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

// What one run of the binary left behind: its exit status and the whole text of stdout and stderr.
// A status of -1 means the process did not exit by itself, for instance when a signal ended it, so
// it matches neither the 0 nor the 1 the tests expect.
struct Outcome {
  int status;
  std::string out, err;
};

// The shell changes into the temporary directory first, so bare names in args resolve there and
// messages show them as typed. args is pasted in unquoted: the shell splits it, and a test must
// quote a title with a space itself.
Outcome velmo(const TempDir& dir, const std::string& args) {
  const std::string out = dir.file("stdout"), err = dir.file("stderr");
  // VELMO_BINARY is a string literal joined in by the preprocessor. It is used after the cd, so a
  // path relative to the build directory would no longer resolve.
  const std::string cmd = "cd '" + dir.path.string() + "' && '" VELMO_BINARY "' " + args + " >'" +
                          out + "' 2>'" + err + "'";
  // std::system returns a wait status, not the exit code; the W macros below unpack it.
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
}

// Counts direct children only: a directory counts as one, whatever it holds.
std::size_t entries(const TempDir& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path)) ++n;
  return n;
}

TEST(Commands, ImportRecords) {
  TempDir dir;
  dir.write("a.txt", "1\n2\n3\n");
  dir.write("b.esm", esm({4, 5}));
  // Two titles go to the two inputs in order, as do the values 7 and 8 of --ihd2, while the single
  // --ihd4 value serves both.
  const Outcome r = velmo(dir,
                          "import-records --units gal --dt 0.01 --title 'FIRST' --title SECOND "
                          "--ihd2 7,8 --ihd4 1 -o fort.2 a.txt b.esm");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // The expected records come from import_record in this process, with the fields the command sets
  // from its options filled in by hand. One options object serves both inputs; only the title
  // changes in between.
  ImportOptions o;
  o.units = "gal";
  o.dt = 0.01;
  o.title = "FIRST";
  ImportedRecord a = import_record(dir.file("a.txt"), o);
  a.IHD2 = 7;
  a.IHD4 = 1;
  o.title = "SECOND";
  ImportedRecord b = import_record(dir.file("b.esm"), o);
  b.IHEAD[0] = 2;  // its number in the file
  b.IHD2 = 8;
  b.IHD4 = 1;
  // Compared byte for byte, so the order of the inputs is checked along with their values.
  EXPECT_EQ(slurp(dir.file("fort.2")), waveform_record_text(a) + waveform_record_text(b));
}

// A failed import: one line naming file and line, status 1, FILE as it was, no
// temporary left.
TEST(Commands, FailedImportLeavesTheOutputAlone) {
  TempDir dir;
  // Stands for a user's earlier output. Two cases below also name it as an input.
  dir.write("fort.2", "precious\n");
  dir.write("a.txt", "1\n2\n");
  dir.write("b.at2", with_line(at2({1, 2, 3}), 5, "1.0E-02 x"));
  // Taken before the first run, when the captured stdout and stderr do not exist yet; hence the +
  // 2 in the loop.
  const std::size_t before = entries(dir);
  // err is the complete stderr text, not a fragment. In the first case a.txt is readable and only
  // the second input fails, which shows that a partly successful import writes nothing either.
  struct {
    std::string args, err;
  } bad[] = {
      {"import-records --units gal --dt 0.01 -o fort.2 a.txt b.at2",
       "velmo import-records: b.at2:5: expected a number, found \"x\"\n"},
      {"import-records --units gal --dt 0.01 -o fort.2 a.txt fort.2",
       "velmo import-records: fort.2: the output may not be one of the inputs\n"},
      {"import-records --units gal -o fort.2 a.txt",
       "velmo import-records: a.txt: one column of values; give the sampling interval with --dt\n"},
      {"import-records --unit gal -o fort.2 a.txt",
       "velmo import-records: The following argument was not expected: --unit; see 'velmo "
       "import-records --help'\n"},
      {"import-records --units gal --dt 0.01 --title A --title B --title C -o fort.2 a.txt a.txt",
       "velmo import-records: --title: given 3 times for 2 inputs (once, or once per "
       "input); see 'velmo import-records --help'\n"},
      {"import-records --units gal -o fort.2",
       "velmo import-records: INPUT is required; see 'velmo import-records --help'\n"},
      {"import-amplification --title A -o fort.2",
       "velmo import-amplification: TABLE is required; see 'velmo import-amplification --help'\n"},
      {"import-records -o fort.2 missing.sac",
       "velmo import-records: missing.sac: cannot read (No such file or directory)\n"},
      {"import-amplification -o fort.2 a.txt",
       "velmo import-amplification: a.txt:1: expected two numbers, frequency (Hz) and "
       "amplification, found \"1\"\n"},
      {"export-records -o out fort.2",
       "velmo export-records: fort.2:1: expected a complete waveform record\n"},
  };
  // The cases share one directory, so a file left by one of them also fails the count in those
  // after it.
  for (const auto& b : bad) {
    const Outcome r = velmo(dir, b.args);
    EXPECT_EQ(r.status, 1) << b.args;
    EXPECT_EQ(r.err, b.err) << b.args;
    EXPECT_EQ(slurp(dir.file("fort.2")), "precious\n") << b.args;
    EXPECT_EQ(entries(dir), before + 2) << b.args;  // stdout and stderr only
  }
}

TEST(Commands, LongRecordWarning) {
  TempDir dir;
  std::string text;
  // 33000 samples at 0.01 s last 330 s. The limit of 327.68 s is 32768 samples, so 232 samples, or
  // 2.32 s, are dropped.
  for (int k = 0; k < 33000; ++k) text += "0.5\n";
  dir.write("long.txt", text);
  const Outcome r = velmo(dir, "import-records --units gal --dt 0.01 -o fort.2 long.txt");
  // Dropping the tail is a warning: the text goes to stderr, but the run still succeeds.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.err,
      "velmo import-records: long.txt: record longer than 327.68 s; its last 2.32 s dropped\n");
}

TEST(Commands, ImportAmplificationAndExport) {
  TempDir dir;
  dir.write("a.csv", "f,a\n0.1,1\n10,3\n");
  dir.write("b.csv", "1 2\n");
  // The inputs differ in form: one has a heading line and commas, the other a single pair split by
  // a space. The one title is used for both.
  Outcome r = velmo(dir, "import-amplification --title 'SITE A' -o fort.1 a.csv b.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string fort1 = slurp(dir.file("fort.1"));
  EXPECT_TRUE(fort1.starts_with("    1  0.00305216385\r\nSITE A  ")) << fort1.substr(0, 30);
  // The leading line break ties the number 2 to the start of a line, so this is the second table's
  // heading.
  EXPECT_NE(fort1.find("\r\n    2  0.00305216385\r\nSITE A  "), std::string::npos);
  // Per table: 20 characters and CRLF make the 22 of the first line, then 82 for the title line
  // and 3277 times 77 for the rest, 252433 bytes in all.
  EXPECT_EQ(fort1.size(), 2 * (22 + 82 + 3277 * 77));

  dir.write("a.txt", "1\n2\n3\n");
  ASSERT_EQ(velmo(dir, "import-records --units gal --dt 0.01 -o rec.dat a.txt").status, 0);
  r = velmo(dir, "export-records --format csv --format sac --network VX -o out rec.dat");
  ASSERT_EQ(r.status, 0) << r.err;
  // The name is network, station, location and channel joined by dots; the empty location leaves
  // two dots in a row.
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/VX.S001..HNX.csv")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/VX.S001..HNX.sac")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("out/VX.S001..HNX.mseed")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/records.json")));
}

// Every file under a directory, relative path → content.
std::map<std::string, std::string> contents(const std::filesystem::path& root) {
  // Keys are relative to root, so the same tree written under two names gives equal maps.
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[e.path().lexically_relative(root).string()] = slurp(e.path());
  return out;
}

// The command line of each command: its help, the one wording of a usage error, its
// numbers refused naming the option, and -o the same as --out.
TEST(Commands, CommandLine) {
  // bad_numbers and bad_messages are paired by index and must have the same length. run leaves out
  // the output option, so it serves both the missing --out check and the three spellings of it.
  struct Case {
    std::string command;
    std::string run;                        // arguments of a run that writes OUT
    std::vector<std::string> bad_numbers;   // options with a number refused, ...
    std::vector<std::string> bad_messages;  // ... and the start of each message
  };
  const Case cases[] = {
      {"import-records",
       "--units gal --dt 0.01 --ihd2 3 a.txt a.txt",
       {"--dt 0.01s a.txt", "--dt 0 a.txt", "--start 1,5 a.txt", "--index 0 a.txt",
        "--ihd2 1,x a.txt a.txt", "--ihd4 100000000 a.txt", "--ihd2 1,2,3 a.txt a.txt"},
       {"--dt: \"0.01s\" is not a number (s)", "--dt: \"0\" is not a number above 0 (s)",
        "--start: \"1,5\" is not a number (s)", "--index: \"0\" is not an integer from 1 to 1000000",
        "--ihd2: \"x\" is not an integer from -9999999 to 99999999",
        "--ihd4: \"100000000\" is not an integer from", "--ihd2: expected one value or 2, found 3"}},
      {"import-amplification", "--title T amp.csv amp.csv", {}, {}},
      {"export-records", "--format csv --format sac rec.dat", {}, {}},
  };
  TempDir dir;
  dir.write("a.txt", "1\n2\n3\n");
  dir.write("amp.csv", "0.1 1\n10 3\n");
  // Makes the input of the export-records case, so it has to run before the loop.
  ASSERT_EQ(velmo(dir, "import-records --units gal --dt 0.01 -o rec.dat a.txt").status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string program = "velmo " + c.command;
    const std::string see = "; see '" + program + " --help'\n";
    for (const char* help : {" --help", " -h"}) {
      const Outcome r = velmo(dir, c.command + help);
      EXPECT_EQ(r.status, 0) << help;
      EXPECT_NE(r.out.find("Usage: " + program + " [OPTIONS]"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("\nExample:\n  " + program + " "), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("-o,--out"), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "");
    }
    Outcome r = velmo(dir, c.command + " --bogus");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, program + ": The following argument was not expected: --bogus" + see);
    r = velmo(dir, c.command + " " + c.run);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, program + ": --out is required" + see);
    for (std::size_t k = 0; k < c.bad_numbers.size(); ++k) {
      // The output is named here so that the number is the only thing wrong with the command line.
      r = velmo(dir, c.command + " -o bad.out " + c.bad_numbers[k]);
      EXPECT_EQ(r.status, 1) << c.bad_numbers[k];
      // rfind from position 0 tests for a prefix, which lets a case give just the start of its
      // message.
      EXPECT_EQ(r.err.rfind(program + ": " + c.bad_messages[k], 0), 0u) << r.err;
      EXPECT_TRUE(r.err.ends_with(see)) << r.err;
      EXPECT_FALSE(std::filesystem::exists(dir.file("bad.out")));
    }
    // -o and --out (and --out=) write the same.
    std::map<std::string, std::string> first;
    for (const char* out : {"-o short.out", "--out long.out", "--out=joined.out"}) {
      r = velmo(dir, c.command + " " + out + " " + c.run);
      ASSERT_EQ(r.status, 0) << out << ": " << r.err;
      // Cuts at the first space or equals sign: "--out=joined.out" gives "joined.out".
      const std::string written = dir.file(std::string(out).substr(std::string(out).find_first_of(" =") + 1));
      // An output that is a single file becomes a map with one empty key, so files and directories
      // are compared the same way.
      const auto files = std::filesystem::is_directory(written)
                             ? contents(written)
                             : std::map<std::string, std::string>{{"", slurp(written)}};
      EXPECT_FALSE(files.empty());
      // The first spelling sets the reference for the other two.
      if (first.empty()) first = files;
      EXPECT_EQ(files, first) << out;
      // The next command reuses these names, and may need a directory where this one wrote a file.
      std::filesystem::remove_all(written);
    }
  }
}

}  // namespace
}  // namespace velmo
