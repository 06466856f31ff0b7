#include "tool/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tool/interruption.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

const char* kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a directory";
  return "not a file";
}

std::string size_text(std::size_t bytes) {
  if (bytes % (std::size_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// An open descriptor of a regular file, closed at the end of the scope.
class InputDescriptor {
 public:
  // Sets `problem` (and the descriptor stays closed) where the file cannot be taken;
  // `failed` tells the system's failures from what the input is.
  InputDescriptor(const std::string& path, std::string& problem, bool& failed) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
      problem = std::strerror(errno);
      failed = errno != ENOENT && errno != EACCES && errno != ENOTDIR && errno != ELOOP &&
               errno != ENAMETOOLONG && errno != ENXIO;
      if (errno == ENXIO) problem = "not a regular file (a socket or a device)";
      return;
    }
    struct stat st{};
    if (::fstat(fd_, &st) != 0) {
      problem = std::strerror(errno);
      failed = true;
    } else if (S_ISDIR(st.st_mode)) {
      problem = std::strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
      problem = std::string("not a regular file (") + kind_of(st.st_mode) + ")";
    } else {
      size_ = static_cast<std::size_t>(st.st_size);
      // Reads of a regular file never block; the flag is cleared all the same.
      const int flags = ::fcntl(fd_, F_GETFL);
      if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
      return;
    }
    ::close(fd_);
    fd_ = -1;
  }
  ~InputDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  InputDescriptor(const InputDescriptor&) = delete;
  InputDescriptor& operator=(const InputDescriptor&) = delete;
  int fd() const { return fd_; }
  std::size_t size() const { return size_; }

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
};

// Up to `most` bytes of `fd`, a block at a time with a stop point after each; `cut`
// when there was more.
std::string read_bounded(int fd, const std::string& path, std::size_t most, bool& cut,
                         std::size_t expected) {
  std::string text;
  text.reserve(std::min(expected, most) + 1);
  std::vector<char> block(kBlock);
  cut = false;
  for (;;) {
    // One byte beyond the bound tells a larger file (no bound: SIZE_MAX never reached).
    const std::size_t room = most - text.size();
    const std::size_t want = std::min(kBlock, room == SIZE_MAX ? room : room + 1);
    const ssize_t n = ::read(fd, block.data(), want);
    if (n < 0) {
      if (errno != EINTR)
        throw InputFileError(path, std::strerror(errno), kExitFailed);
      stop_if_interrupted();
      continue;
    }
    if (n == 0) break;
    text.append(block.data(), static_cast<std::size_t>(n));
    if (text.size() > most) {
      text.resize(most);
      cut = true;
      break;
    }
    stop_if_interrupted();
  }
  return text;
}

}  // namespace

std::string input_file_problem(const std::string& path) {
  std::string problem;
  bool failed = false;
  InputDescriptor d(path, problem, failed);
  return problem;
}

std::string read_input_file(const std::string& path, std::size_t most_bytes,
                            const std::string& what) {
  std::string problem;
  bool failed = false;
  InputDescriptor d(path, problem, failed);
  if (!problem.empty())
    throw InputFileError(path, problem, failed ? kExitFailed : kExitRefused);
  const auto too_large = [&] {
    return InputFileError(
        path, "larger than " + what + " can be (at most " + size_text(most_bytes) + ")",
        kExitRefused, true);
  };
  if (d.size() > most_bytes) throw too_large();
  bool cut = false;
  std::string text = read_bounded(d.fd(), path, most_bytes, cut, d.size());
  if (cut) throw too_large();
  return text;
}

std::string read_input_prefix(const std::string& path, std::size_t most_bytes, bool& cut) {
  std::string problem;
  bool failed = false;
  InputDescriptor d(path, problem, failed);
  if (!problem.empty())
    throw InputFileError(path, problem, failed ? kExitFailed : kExitRefused);
  return read_bounded(d.fd(), path, most_bytes, cut, d.size());
}

}  // namespace velmo
