/*
 * Writes, syncs and closes a temporary file, sets its permissions and renames it over the target.
 * The first error is kept in `error`, which skips the later steps except the close, then removes
 * the temporary file and throws.
 */
#include "formats/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "formats/import_record.h"

namespace velmo {

void write_file_atomically(const std::string& path, std::string_view content) {
  const std::filesystem::path target(path);
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  // Made in the target's own directory because rename cannot cross file systems; mkstemp replaces
  // the XXXXXX in place.
  std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw FormatError(path + ": cannot write (" + std::strerror(errno) + ")");
  std::size_t done = 0;
  int error = 0;
  while (done < content.size()) {
    // One call may write less than asked, so the loop continues from `done`.
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Synced before the rename, so that the new name does not point at data not yet on disk.
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  // mkstemp creates 0600; give the file the usual permissions under the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (!error && ::chmod(temp.c_str(), 0666 & ~mask) != 0) error = errno;
  if (!error && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    std::remove(temp.c_str());
    throw FormatError(path + ": cannot write (" + std::strerror(error) + ")");
  }
}

}  // namespace velmo
