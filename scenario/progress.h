// Progress of a run on the error stream.
//
// On a terminal, one bar rewritten in place after each site: the bar, sites done of
// all, the time elapsed and the estimated time left (elapsed / done × left), ended
// with a line end when the run ends. Otherwise (a pipe, a file) one line per site
// when it is done: "velmo run: site 3/8 AOM001 done (elapsed 0:12)".
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

namespace velmo {

class Progress {
 public:
  Progress(std::ostream& err, bool terminal, int total);
  void site_done(int done, const std::string& name);
  // Ends the bar's line (nothing to do without a terminal).
  void finish();

  // "m:ss", or "h:mm:ss" from an hour.
  static std::string clock(double seconds);

 private:
  void draw(int done);
  std::ostream& err_;
  bool terminal_;
  int total_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace velmo
