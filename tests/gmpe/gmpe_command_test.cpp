// velmo gmpe as a user runs it: the built velmo with arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gmpe/commands.h"
#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

using test_support::ScratchDir;

// Every test here makes a ScratchDir, writes the case files it needs into it, runs the built
// program through the shell and compares exit status, standard output and standard error with
// exact expectations. velmo_gmpe starts the process and gathers the three results into an Outcome;
// csv_rows then cuts the output into cells, with the header as row 0 and the first result as row
// 1. Most comparisons are on whole texts, so a changed word, unit or column order in the command's
// output shows up here. Where a test compares runs with each other, each Outcome keeps its own
// text, although the runs share the two output files.
struct Outcome {
  int status;
  std::string out, err;
};

// `args` goes to the shell as written, so quotes inside it work as on a command line: '0.2, 1'
// reaches the program as one argument with its space. Both streams go to files in the scratch root
// because std::system hands back only a wait status; each run overwrites them.
Outcome velmo_gmpe(const ScratchDir& dir, const std::string& args) {
  const std::string out = (dir.root() / "stdout").string(), err = (dir.root() / "stderr").string();
  // VELMO_BINARY is joined to its neighbours as a string literal, so it must be defined as one.
  // The redirections belong to the velmo command alone, and && keeps it from running if cd fails.
  const std::string cmd = "cd '" + dir.work().string() + "' && '" VELMO_BINARY "' gmpe " + args +
                          " >'" + out + "' 2>'" + err + "'";
  const int rc = std::system(cmd.c_str());
  // The status is the shell's. If the shell did not exit normally the result is -1, which matches
  // neither the 0 nor the 1 that the tests expect.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, test_support::read_file(out),
          test_support::read_file(err)};
}

// Splits at every comma, with no notion of quoting, and keeps empty cells: "1,bssa14,pga,,0.2"
// gives five fields with an empty one at index 3. The newline at the end of the text adds no row.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      fields.push_back(line.substr(start, comma - start));
    // What follows the last comma is pushed even when empty, so a line with n commas always has n
    // + 1 fields.
    fields.push_back(line.substr(start));
    rows.push_back(fields);
  }
  return rows;
}

// The trailing newline is part of the text, so kHeader.size() is also the offset of the first
// result row.
const std::string kHeader = "case,model,imt,period_s,median,sigma,unit,component\n";

// One case of the verification values (M 7, rake 90, Rjb 20 km, Vs30 250 m/s).
TEST(GmpeCommand, OneCaseAsCsv) {
  ScratchDir dir;
  const Outcome r = velmo_gmpe(dir,
                               "--model bssa14 --mw 7 --rjb 20 --vs30 250 --rake 90 "
                               "--periods '0.2, 1'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto rows = csv_rows(r.out);
  // The header, PGA, PGV and two PSA periods make 5. This must be an ASSERT, since the loop below
  // indexes up to row 4.
  ASSERT_EQ(rows.size(), 5u) << r.out;
  EXPECT_EQ(r.out.substr(0, kHeader.size()), kHeader);
  struct Expected {
    const char* imt;
    const char* period;
    double median, sigma;
    const char* unit;
  };
  // A sigma of 0.0 marks a value that is not compared: the 0.2 s row checks its median only.
  const Expected expected[] = {{"pga", "", 0.213065, 0.5694, "g"},
                               {"pgv", "", 24.9675, 0.6091, "cm/s"},
                               {"psa", "0.2", 0.476292, 0.0, "g"},
                               {"psa", "1", 0.251624, 0.681, "g"}};
  for (int i = 0; i < 4; ++i) {
    const auto& row = rows[i + 1];
    const Expected& e = expected[i];
    ASSERT_EQ(row.size(), 8u) << i;
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "bssa14");
    EXPECT_EQ(row[2], e.imt);
    EXPECT_EQ(row[3], e.period);
    // Dividing first makes the tolerance relative: 0.213065 may be off by about 0.0002 and 24.9675
    // by about 0.025.
    EXPECT_NEAR(std::stod(row[4]) / e.median, 1.0, 1e-3) << row[4];
    if (e.sigma > 0) {
      EXPECT_NEAR(std::stod(row[5]) / e.sigma, 1.0, 5e-3) << row[5];
    }
    EXPECT_EQ(row[6], e.unit);
    EXPECT_EQ(row[7], "rotd50");
  }
}

// Absent columns and empty cells take the options' values; each case prints what the
// same case gives on the command line, numbered by its place in the file.
TEST(GmpeCommand, CasesFromAFile) {
  ScratchDir dir;
  // The file mixes the awkward forms: a column name with spaces round it, an empty depth that
  // falls back to --depth 10, a blank line, and an empty rake with no --rake to replace it. The
  // blank line takes no case number, so the row after it is case 2.
  dir.write("cases.csv", "mw, rrup ,depth,rake\n6,20,,90\n\n7.5,60,15,\n");
  const Outcome r =
      velmo_gmpe(dir, "--model zhao2006 --input cases.csv --vs30 400 --depth 10 --periods 1");
  ASSERT_EQ(r.status, 0) << r.err;
  const Outcome one = velmo_gmpe(dir,
                                 "--model zhao2006 --mw 6 --rrup 20 --depth 10 --rake 90 "
                                 "--vs30 400 --periods 1");
  const Outcome two =
      velmo_gmpe(dir, "--model zhao2006 --mw 7.5 --rrup 60 --depth 15 --vs30 400 --periods 1");
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  std::string second = two.out.substr(kHeader.size());
  // The single run numbers its case 1, so the first character of each line is changed to 2 before
  // the texts are compared. After the last newline `at` equals the size and the loop ends.
  for (std::size_t at = 0; at < second.size(); at = second.find('\n', at) + 1) second[at] = '2';
  EXPECT_EQ(r.out, one.out + second);
  // The header and, for each of the two cases, PGA and PSA at 1 s: zhao2006 prints no PGV.
  EXPECT_EQ(csv_rows(r.out).size(), 5u) << r.out;
  EXPECT_EQ(csv_rows(r.out)[1][7], "geometric_mean");
}

// Without --periods: PSA at 0.1, 0.3, 1 and 3 s; "all": every period of the model's table;
// a model without PSA prints PGA and PGV only.
TEST(GmpeCommand, MeasuresOfEachModel) {
  ScratchDir dir;
  const std::string zhao = "--model zhao2006 --mw 6 --rrup 20 --depth 10 --vs30 500";
  const Outcome standard = velmo_gmpe(dir, zhao);
  ASSERT_EQ(standard.status, 0) << standard.err;
  std::string periods;
  // Joining the cells into one string checks the number, order and content of the rows in a single
  // comparison; the header row is included, hence the leading "imt:period_s".
  for (const auto& row : csv_rows(standard.out)) periods += row[2] + ":" + row[3] + " ";
  EXPECT_EQ(periods, "imt:period_s pga: psa:0.1 psa:0.3 psa:1 psa:3 ");
  const Outcome all = velmo_gmpe(dir, zhao + " --periods all");
  ASSERT_EQ(all.status, 0) << all.err;
  const auto rows = csv_rows(all.out);
  // The header, PGA and 20 periods. Row 2 is therefore the shortest period and row 21 the longest.
  ASSERT_EQ(rows.size(), 22u);
  EXPECT_EQ(rows[2][3], "0.05");
  EXPECT_EQ(rows[21][3], "5");
  const Outcome sm99 = velmo_gmpe(dir, "--model sm99 --mw 6 --rrup 20 --depth 10 --vs30 600");
  ASSERT_EQ(sm99.status, 0) << sm99.err;
  periods.clear();
  for (const auto& row : csv_rows(sm99.out)) periods += row[2] + ":" + row[6] + " ";
  EXPECT_EQ(periods, "imt:unit pga:g pgv:cm/s ");
}

// Every refusal: one line on standard error naming the option or FILE:LINE and the
// value, status 1, nothing on standard output.
TEST(GmpeCommand, BadInputRefused) {
  ScratchDir dir;
  dir.write("text.csv", "mw,rjb,vs30\n6,100,400\n7,x,760\n");
  dir.write("column.csv", "mw,vs30,distance\n6,400,10\n");
  dir.write("fields.csv", "mw,rrup,vs30,depth\n6,10,400,5,1\n");
  dir.write("vs30.csv", "mw,rrup,vs30\n6,10,600\n6,10,500\n");
  // Errors in the options end with this hint; errors tied to a case file end with a plain newline
  // instead.
  const std::string see = "; see 'velmo gmpe --help'\n";
  const std::pair<std::string, std::string> cases[] = {
      {"--mw 6 --rjb 1 --vs30 400", "--model: needed (bssa14, zhao2006 or sm99)" + see},
      {"--model nga --mw 6", "--model \"nga\": not bssa14, zhao2006 or sm99" + see},
      {"--model bssa14 --mw six --rjb 1 --vs30 400", "--mw: \"six\" is not a number" + see},
      {"--model bssa14 --mw 6 --rrup 1 --vs30 400", "--rjb: needed by bssa14" + see},
      {"--model bssa14 --rjb 1 --vs30 400", "--mw: needed" + see},
      {"--model bssa14 --mw 6 --rjb -1 --vs30 400", "--rjb -1: must be 0 km or more" + see},
      {"--model bssa14 --mw 6 --rjb 1 --vs30 400 --rake 200",
       "--rake 200: must be -180 to 180 deg" + see},
      {"--model bssa14 --mw 6 --rjb 1 --vs30 400 --region mars",
       "--region \"mars\": not global, california, china-turkey or italy-japan" + see},
      {"--model bssa14 --mw 6 --rjb 1 --vs30 400 --periods 0.5,12",
       "--periods 12: outside the model's periods, 0.01 to 10 s" + see},
      {"--model zhao2006 --mw 6 --rrup 1 --vs30 400", "--depth: needed by zhao2006" + see},
      {"--model sm99 --mw 6 --rrup 1 --depth 5 --vs30 500",
       "--vs30 500: sm99 takes only 400, 600 or 800 m/s" + see},
      {"--model sm99 --mw 6 --rrup 1 --depth 5 --vs30 400 --periods 1",
       "--periods: sm99 has no PSA" + see},
      {"--model bssa14 --mw 6 --rjb 1 --vs30 400 --speed",
       "The following argument was not expected: --speed" + see},
      {"--model bssa14 --input text.csv", "text.csv:3: rjb \"x\": not a number\n"},
      {"--model bssa14 --input column.csv",
       "column.csv:1: unknown column \"distance\" (columns: mw, rjb, rrup, vs30, rake, depth, "
       "region)\n"},
      {"--model sm99 --input fields.csv", "fields.csv:2: 5 fields, the header has 4\n"},
      {"--model sm99 --input vs30.csv --depth 5",
       "vs30.csv:3: vs30 500: sm99 takes only 400, 600 or 800 m/s\n"},
      {"--model sm99 --input vs30.csv", "vs30.csv:2: --depth: needed by sm99\n"},
      {"--model sm99 --input absent.csv", "absent.csv: cannot read (No such file or directory)\n"},
      {"--model sm99 --input /dev/zero",
       "/dev/zero: cannot read (not a regular file (a character device))\n"},
  };
  for (const auto& [args, message] : cases) {
    const Outcome r = velmo_gmpe(dir, args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(r.err, "velmo gmpe: " + message) << args;
  }
}

// A case outside the model's stated range is computed as given (the same rows as the
// model's formula gives) and told on standard error, once per model and reason.
TEST(GmpeCommand, OutsideTheStatedRangeWarnsOnceAndKeepsTheValue) {
  ScratchDir dir;
  const std::string told = "; computed as given (told once)\n";
  // The loop below adds the "velmo gmpe: warning: " prefix to the first warning only, so cases
  // with two warnings spell it out for the second. The stated limits can depend on the case: for
  // bssa14 the upper Mw is 8.5 without a rake but 7 with rake -90.
  const std::pair<std::string, std::string> cases[] = {
      {"--model bssa14 --mw 6 --rjb 10 --vs30 100",
       "bssa14: Vs30 100 m/s is below the model's stated range (150 to 1500 m/s)" + told},
      {"--model bssa14 --mw 6 --rjb 10 --vs30 3500",
       "bssa14: Vs30 3500 m/s is above the model's stated range (150 to 1500 m/s)" + told},
      {"--model bssa14 --mw 9 --rjb 600 --vs30 400",
       "bssa14: Mw 9 is above the model's stated range (3 to 8.5)" + told +
           "velmo gmpe: warning: bssa14: Rjb 600 km is above the model's stated range (up to 400 "
           "km)" + told},
      {"--model bssa14 --mw 7.5 --rjb 10 --vs30 400 --rake -90",
       "bssa14: Mw 7.5 is above the model's stated range (3 to 7)" + told},
      {"--model zhao2006 --mw 9 --rrup 10 --depth 150 --vs30 400",
       "zhao2006: Mw 9 is above the model's stated range (5 to 8.3)" + told +
           "velmo gmpe: warning: zhao2006: depth 150 km is above the model's stated range (up to "
           "125 km); the model takes 125 km" + told},
      {"--model sm99 --mw 9 --rrup 10 --depth 10 --vs30 400",
       "sm99: Mw 9 is above the model's stated range (5 to 8.3); the model takes 8.3" + told},
  };
  for (const auto& [args, message] : cases) {
    const Outcome r = velmo_gmpe(dir, args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.err, "velmo gmpe: warning: " + message) << args;
    // Every row of the case (header; PGA, PGV where the model has one, PSA at 4 periods).
    const std::size_t rows = args.find("sm99") != std::string::npos       ? 3
                             : args.find("zhao2006") != std::string::npos ? 6
                                                                          : 7;
    EXPECT_EQ(csv_rows(r.out).size(), rows) << r.out;
  }
  // Within the range: no word. The value is kept: Mw 8.5 and 9 give other medians.
  const Outcome within = velmo_gmpe(dir, "--model bssa14 --mw 8.5 --rjb 400 --vs30 1500");
  // Mw 8.5, Rjb 400 km and Vs30 1500 m/s are the upper limits themselves, so this also pins down
  // that the limits are inclusive.
  EXPECT_EQ(within.err, "");
  EXPECT_NE(within.out, velmo_gmpe(dir, "--model bssa14 --mw 9 --rjb 400 --vs30 1500").out);
  // A file of cases: told once, at the first case, however many are outside.
  dir.write("cases.csv", "mw,rjb\n6,500\n6,600\n9,10\n");
  const Outcome file = velmo_gmpe(dir, "--model bssa14 --vs30 400 --input cases.csv");
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(file.err,
            "velmo gmpe: warning: cases.csv:2: bssa14: Rjb 500 km is above the model's stated "
            "range (up to 400 km)" + told +
                "velmo gmpe: warning: cases.csv:4: bssa14: Mw 9 is above the model's stated range "
                "(3 to 8.5)" + told);
}

// Help goes to standard output with status 0, unlike the refusals; only the presence of each name
// is checked, so its wording can change freely.
TEST(GmpeCommand, HelpNamesEveryOption) {
  ScratchDir dir;
  const Outcome r = velmo_gmpe(dir, "--help");
  EXPECT_EQ(r.status, 0);
  for (const char* text : {"--model", "--region", "--mw", "--rjb", "--rrup", "--vs30", "--rake",
                           "--depth", "--periods", "--input", "Example:"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace velmo
