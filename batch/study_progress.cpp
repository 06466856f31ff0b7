/*
 * Follows a growing job log by remembering how far it was read, and reports the rows that ended
 * since. The constructor measures the log as it stands, so earlier rows are skipped; each poll()
 * then reads the new bytes, cuts them into whole rows and updates the counts. Those counts feed
 * either a line redrawn in place or one line per run. finish() polls a last time before it closes
 * the line, while stop() only closes it.
 */
#include "batch/study_progress.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "tool/clock_text.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> fields(const std::string& row) {
  std::vector<std::string> f;
  std::istringstream in(row);
  for (std::string x; std::getline(in, x, '\t');) f.push_back(x);
  return f;
}

std::size_t rows_in(const fs::path& file, std::streamoff& end) {
  std::ifstream in(file, std::ios::binary);
  std::size_t rows = 0;
  std::string line;
  while (std::getline(in, line)) ++rows;
  // Reading to the end leaves the stream failed; without the reset the seek would fail too and the
  // end would come out as 0.
  in.clear();
  in.seekg(0, std::ios::end);
  end = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  return rows;
}

}  // namespace

StudyProgress::StudyProgress(std::ostream& out, bool terminal, fs::path joblog,
                             std::vector<std::string> names, int total)
    : out_(out), terminal_(terminal), joblog_(std::move(joblog)), names_(std::move(names)),
      total_(total),
      start_(std::chrono::steady_clock::now()) {
  std::streamoff end = 0;
  const std::size_t rows = rows_in(joblog_, end);
  // With 13 lines already there, all 13 are skipped and the 14th is the first counted.
  skip_rows_ = rows == 0 ? 1 : rows;  // a new log begins with its header
  rows_seen_ = rows;
  read_to_ = end;
  if (terminal_) draw();
}

void StudyProgress::poll() {
  std::ifstream in(joblog_, std::ios::binary);
  // A log that is not there yet is no error; the next poll tries again.
  if (!in) return;
  in.seekg(read_to_);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Advances by the bytes really read, so what is appended meanwhile is left for the next poll.
  read_to_ += static_cast<std::streamoff>(text.size());
  partial_ += text;
  for (std::size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
    const std::string row = partial_.substr(0, nl);
    partial_.erase(0, nl + 1);
    if (++rows_seen_ <= skip_rows_) continue;
    const std::vector<std::string> f = fields(row);
    if (f.size() < 9) continue;
    const bool failed = f[6] != "0" || f[7] != "0";
    ++done_;
    failed_ += failed;
    if (!terminal_) tell_run(f[0], failed);
  }
  if (terminal_) draw();
}

void StudyProgress::finish() {
  poll();
  stop();
}

void StudyProgress::stop() {
  // Clearing drawn_ keeps a second call from writing another line end.
  if (terminal_ && drawn_) {
    out_ << '\n';
    out_.flush();
    drawn_ = false;
  }
}

void StudyProgress::tell_run(const std::string& seq, bool failed) {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::size_t k = 0;
  for (char ch : seq) k = ch >= '0' && ch <= '9' ? k * 10 + static_cast<std::size_t>(ch - '0') : 0;
  // Seq counts from 1, so "12" names names_[11]; a number outside the list is shown as "run" and
  // the Seq.
  const std::string name = k >= 1 && k <= names_.size() ? names_[k - 1] : "run " + seq;
  out_ << "velmo batch: " << done_ << '/' << total_ << ' ' << name << ' '
       << (failed ? "failed" : "finished") << " (elapsed " << clock_text(elapsed) << ")\n";
  out_.flush();
}

void StudyProgress::draw() {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // 10 of 40 runs in 30 s leave 30 / 10 × 30 = 90 s. No rate exists before the first run has
  // ended.
  const std::string left = done_ > 0 ? clock_text(elapsed / done_ * (total_ - done_)) : "--:--";
  // The escape at the end clears the rest of the line, so a shorter text leaves no tail of the
  // longer one before it.
  out_ << "\rvelmo batch: " << done_ << '/' << total_ << " runs done (" << failed_
       << " failed), elapsed " << clock_text(elapsed) << ", left " << left << "\x1b[K";
  out_.flush();
  drawn_ = true;
}

}  // namespace velmo
