/*
 * Reads and writes one numbered unit line by line, over a named file, a FILE supplied by the
 * caller, or text in memory. Opening or attaching first runs close(), so no state carries over
 * from the previous source. Lines are written through append(), which puts off emptying an old
 * file until the first write. end_record() flushes and notes how far the file is complete, and
 * write_failed() cuts an owned regular file back to that point before ending the run.
 */
#include "records/stream.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/stop.h"

namespace velmo {

namespace {

std::string trim_blanks(std::string s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

}  // namespace

Stream::Stream(int unit, std::string name) : unit_(unit), name_(trim_blanks(std::move(name))) {}

Stream::~Stream() {
  close();
  // getline() allocates buf_ with malloc, hence free; close() keeps the buffer for reuse after a
  // reopening.
  std::free(buf_);
}

void Stream::close() {
  if (file_ && owned_) std::fclose(file_);
  file_ = nullptr;
  owned_ = false;
  truncate_on_write_ = false;
  written_ = false;
  committed_ = 0;
  in_memory_ = false;
  text_.clear();
  text_pos_ = 0;
  out_text_.clear();
  line_no_ = 0;
}

void Stream::open_failed(int err) const {
  std::string diag = "cannot open unit " + std::to_string(unit_);
  if (name_.empty()) {
    diag += ": the file name is empty";
  } else {
    diag += ", file \"" + name_ + "\": ";
    diag += std::strerror(err);
  }
  fatal_error(std::move(diag));
}

void Stream::write_failed(int err) const {
  // What reached the file of the record being written is dropped, and so is what
  // is still buffered (the exit would otherwise try to write it again).
  if (file_ && owned_) {
    ::__fpurge(file_);
    // committed_ is the offset after the last end_record(): with records ending at byte 500 and a
    // failure at 730, the file is cut back to 500. Pipes and devices are skipped.
    const int fd = ::fileno(file_);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) (void)!::ftruncate(fd, committed_);
  }
  fatal_error("cannot write unit " + std::to_string(unit_) + ", file \"" + name_ +
              "\": " + std::strerror(err));
}

void Stream::open_input() {
  close();
  if (name_.empty()) open_failed(0);
  int fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file is created empty, so the first read meets end of file instead of the open
  // failing.
  if (fd < 0 && errno == ENOENT) fd = ::open(name_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) open_failed(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    open_failed(err);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    open_failed(EISDIR);
  }
  file_ = ::fdopen(fd, "r");
  if (!file_) {
    const int err = errno;
    ::close(fd);
    open_failed(err);
  }
  owned_ = true;
}

void Stream::open_output() {
  close();
  if (name_.empty()) open_failed(0);
  const int fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) open_failed(errno);
  file_ = ::fdopen(fd, "w");  // fdopen never truncates
  if (!file_) {
    const int err = errno;
    ::close(fd);
    open_failed(err);
  }
  owned_ = true;
  // The old content stays until append() sees the first write; a unit opened but never written
  // leaves its file as it was.
  truncate_on_write_ = true;
}

void Stream::attach(std::FILE* file) {
  close();
  // owned_ stays false after close(), so closing the FILE remains the caller's task.
  file_ = file;
}

void Stream::attach_text(std::string text) {
  close();
  text_ = std::move(text);
  in_memory_ = true;
}

// The view points into text_ or buf_, so it holds only until the next read or close(); read_line()
// makes a copy. A last line without LF still counts as a line. From "ab\r\n" the LF goes first,
// then the CR, leaving length 2; a CR with no LF after it stays.
bool Stream::read_line_view(std::string_view& line) {
  std::size_t len = 0;
  const char* start = nullptr;
  bool had_lf = false;
  if (in_memory_) {
    if (text_pos_ >= text_.size()) return false;
    start = text_.data() + text_pos_;
    const std::size_t left = text_.size() - text_pos_;
    const void* lf = std::memchr(start, '\n', left);
    had_lf = lf != nullptr;
    len = had_lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : left;
    text_pos_ += had_lf ? len + 1 : len;
  } else {
    if (!file_) return false;
    errno = 0;
    const ssize_t n = ::getline(&buf_, &buf_cap_, file_);
    if (n < 0) {
      // A failing device is not the end of the file.
      if (std::ferror(file_)) {
        fatal_error("cannot read unit " + std::to_string(unit_) + ", file \"" + name_ +
                    "\": " + std::strerror(errno ? errno : EIO));
      }
      return false;
    }
    start = buf_;
    len = static_cast<std::size_t>(n);
    had_lf = len > 0 && start[len - 1] == '\n';
    if (had_lf) --len;
  }
  if (had_lf && len > 0 && start[len - 1] == '\r') --len;  // CR LF ends a line like LF
  line = std::string_view(start, len);
  ++line_no_;
  return true;
}

bool Stream::read_line(std::string& line) {
  std::string_view view;
  if (!read_line_view(view)) return false;
  line.assign(view.data(), view.size());
  return true;
}

void Stream::rewind() {
  line_no_ = 0;
  if (in_memory_) {
    text_pos_ = 0;
    return;
  }
  if (!file_) return;
  if (std::fseek(file_, 0, SEEK_SET) != 0) {
    fatal_error("cannot rewind unit " + std::to_string(unit_) + ", file \"" + name_ +
                "\": " + std::strerror(errno));
  }
  std::clearerr(file_);
}

void Stream::write_line(std::string_view text) {
  append(text, "\r\n");
}

void Stream::write_block(std::string_view lines) {
  if (!lines.empty() && !lines.ends_with("\r\n")) {
    throw std::invalid_argument("unit " + std::to_string(unit_) +
                                ": a block of lines must end with CR LF");
  }
  // An empty block never reaches append(), so it does not empty the old file either.
  if (!lines.empty()) append(lines, {});
}

void Stream::append(std::string_view text, std::string_view line_end) {
  if (in_memory_) {
    out_text_.append(text);
    out_text_.append(line_end);
    return;
  }
  if (!file_) write_failed(EBADF);
  if (!written_ && truncate_on_write_) {
    // The first line written replaces the old content from the start of the file.
    const int fd = ::fileno(file_);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
      write_failed(errno);
    }
    // A pipe or terminal cannot seek, so only a regular file makes this an error.
    if (std::fseek(file_, 0, SEEK_SET) != 0 && S_ISREG(st.st_mode)) write_failed(errno);
  }
  written_ = true;
  if ((!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) ||
      (!line_end.empty() &&
       std::fwrite(line_end.data(), 1, line_end.size(), file_) != line_end.size())) {
    write_failed(errno ? errno : EIO);
  }
}

void Stream::end_record() {
  if (in_memory_ || !file_) return;
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) write_failed(errno ? errno : EIO);
  const off_t end = ::ftello(file_);
  // Reached only after a successful flush; ftello() gives -1 on a pipe, which leaves committed_
  // unchanged.
  if (end >= 0) committed_ = end;
}

// Device and inode together identify a file even under different names; the result is false when
// no FILE is open, as with in-memory text.
bool Stream::identity(dev_t& dev, ino_t& ino) const {
  if (!file_) return false;
  struct stat st {};
  if (::fstat(::fileno(file_), &st) != 0) return false;
  dev = st.st_dev;
  ino = st.st_ino;
  return true;
}

}  // namespace velmo
