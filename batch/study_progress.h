// Progress of a study on GNU parallel, from its job log (one tab-separated row per
// ended job after a header: Seq, Host, Starttime, JobRuntime, Send, Receive, Exitval,
// Signal, Command).
//
// On a terminal one line rewritten in place: "velmo batch: 12/40 runs done (1 failed),
// elapsed 0:34, left 1:20" (left: elapsed / done × runs left), ended with a line end by
// finish(). Otherwise one line per ended run: "velmo batch: 12/40 base-012 finished
// (elapsed 0:34)" or "... failed ...". Rows already in the log when the study started
// (an earlier attempt, --resume) are not counted. A row's run is named by its Seq, the
// line of the study's scenario list that parallel read it from.
#pragma once

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace velmo {

class StudyProgress {
 public:
  // `names`: the study's runs in the order of its scenario list; `total`: the runs this
  // study starts.
  StudyProgress(std::ostream& out, bool terminal, std::filesystem::path joblog,
                std::vector<std::string> names, int total);
  // Reads the rows added to the log since the last call and tells them.
  void poll();
  // A last poll; ends the terminal's line.
  void finish();
  // Ends the terminal's line, telling nothing more.
  void stop();

 private:
  void tell_run(const std::string& seq, bool failed);
  void draw();
  std::ostream& out_;
  bool terminal_;
  std::filesystem::path joblog_;
  std::vector<std::string> names_;
  int total_;
  std::size_t skip_rows_ = 0;  // the header and the rows of earlier attempts
  std::size_t rows_seen_ = 0;
  std::string partial_;        // a row not yet ended by its line end
  std::streamoff read_to_ = 0;
  int done_ = 0, failed_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace velmo
