/*
 * Shows progress either as one bar redrawn in place or as a line per finished site, as `terminal`
 * decides. finish() ends the bar's line, so it has to come before other output on the stream.
 */
#include "scenario/progress.h"

#include <ostream>

#include "tool/clock_text.h"

namespace velmo {

namespace {
constexpr int kBarWidth = 30;
}

Progress::Progress(std::ostream& err, bool terminal, int total)
    : err_(err), terminal_(terminal), total_(total), start_(std::chrono::steady_clock::now()) {
  if (terminal_) draw(0);
}

std::string Progress::clock(double seconds) { return clock_text(seconds); }

void Progress::draw(int done) {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Whole-number division rounds down: 3 of 8 sites fill 11 of 30 places. A total of 0 shows a
  // full bar.
  const int filled = total_ > 0 ? done * kBarWidth / total_ : kBarWidth;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kBarWidth, '.');
  std::string left = "--:--";
  // Assumes the remaining sites take the average time so far: 3 of 8 done in 30 s leaves 50 s.
  // With none done there is no average.
  if (done > 0) left = clock(elapsed / done * (total_ - done));
  err_ << "\r[" << bar << "] " << done << '/' << total_ << " sites  elapsed " << clock(elapsed)
       << "  left " << left << "\x1b[K";
  err_.flush();
  drawn_ = true;
}

void Progress::site_done(int done, const std::string& name) {
  if (terminal_) {
    draw(done);
    return;
  }
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  err_ << "velmo run: site " << done << '/' << total_ << ' ' << name << " done (elapsed "
       << clock(elapsed) << ")\n";
  err_.flush();
}

void Progress::finish() {
  if (terminal_ && drawn_) {
    err_ << '\n';
    err_.flush();
    // Keeps a second call from adding another line end.
    drawn_ = false;
  }
}

}  // namespace velmo
