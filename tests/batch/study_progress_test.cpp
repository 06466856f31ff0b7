// The progress of a study from GNU parallel's job log: rows of earlier attempts not
// counted, a row told once its line has ended, failures by exit value or signal.
#include "batch/study_progress.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/batch/batch_fixture.h"

namespace velmo {
namespace {

using test_support::TempDir;

const std::string kHeader = "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n";

// One log row of nine tab-separated columns, with the scenario's path last in the command; a name
// with a space must come escaped, as a shell would need it.
std::string row(int seq, int exitval, int signal, const std::string& scenario) {
  return std::to_string(seq) + "\t:\t1766000000.000\t1.234\t0\t0\t" + std::to_string(exitval) +
         "\t" + std::to_string(signal) + "\tvelmo batch task --out /o --threads 2 -- " + scenario +
         "\n";
}

void append(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

TEST(StudyProgress, OneLinePerEndedRunWithoutATerminal) {
  TempDir tmp;
  const auto log = tmp.path() / "joblog";
  // Written before StudyProgress is made, which is what marks it as earlier; a row appended later
  // would count. Hence the total of 3 for four names.
  append(log, kHeader + row(1, 1, 0, "/s/old.toml"));  // an earlier attempt
  std::ostringstream out;
  StudyProgress p(out, false, log, {"old", "base-002", "a b", "base-004"}, 3);
  // Row 3 has exit value 0 but signal 15, and must still be told as failed. The fourth row stops
  // in the middle of its start time, without a newline.
  append(log, row(2, 0, 0, "/s/base-002.toml") + row(3, 0, 15, "/s/a\\ b.toml") + "4\t:\t17");
  p.poll();
  EXPECT_NE(out.str().find("velmo batch: 1/3 base-002 finished (elapsed 0:00)\n"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("velmo batch: 2/3 a b failed (elapsed 0:00)\n"), std::string::npos)
      << out.str();
  EXPECT_EQ(out.str().find("old"), std::string::npos);
  // Completes the start time 17|66000000.000 and ends the row. No poll follows, so finish() itself
  // has to read what is left in the log.
  append(log, "66000000.000\t1.0\t0\t0\t2\t0\tvelmo batch task -- /s/base-004.toml\n");
  p.finish();
  EXPECT_NE(out.str().find("velmo batch: 3/3 base-004 failed"), std::string::npos) << out.str();
}

TEST(StudyProgress, OneLineRewrittenOnATerminal) {
  TempDir tmp;
  const auto log = tmp.path() / "joblog";
  std::ostringstream out;
  StudyProgress p(out, true, log, {"x", "y", "z", "w"}, 4);  // no log yet: parallel writes its header first
  EXPECT_NE(out.str().find("\rvelmo batch: 0/4 runs done (0 failed), elapsed 0:00, left --:--"),
            std::string::npos)
      << out.str();
  // Two ended runs allow an estimate of the time left, so --:-- gives way to 0:00, no time having
  // passed.
  append(log, kHeader + row(1, 0, 0, "/s/x.toml") + row(2, 3, 0, "/s/y.toml"));
  p.poll();
  EXPECT_NE(out.str().find("\rvelmo batch: 2/4 runs done (1 failed), elapsed 0:00, left 0:00"),
            std::string::npos)
      << out.str();
  // The rewritten line has no end of its own; finish() adds the newline, so that later output
  // starts on a new line.
  p.finish();
  EXPECT_EQ(out.str().back(), '\n');
}

}  // namespace
}  // namespace velmo
