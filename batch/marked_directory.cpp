/*
 * Writes a command's output directory so that a failure midway leaves no half-written result under
 * the target's name. Files are collected in a temporary directory beside the target, and commit()
 * adds the marker file and renames the whole into place. The marker lets a later call recognise
 * its own output, which it may replace. Without commit() the destructor deletes the temporary
 * directory.
 */
#include "batch/marked_directory.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "batch/batch_error.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

bool replaceable(const fs::path& dir, const std::string& marker) {
  std::error_code ec;
  // symlink_status looks at a link itself, so a dangling link counts as existing, and a link to a
  // directory is refused as not being one.
  if (!fs::exists(fs::symlink_status(dir, ec))) return true;
  if (!fs::is_directory(fs::symlink_status(dir, ec))) return false;
  return fs::exists(dir / marker, ec) || fs::is_empty(dir, ec);
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing first flushes the buffer, so that a late write error shows in the test below.
  out.close();
  if (!out) throw BatchError(path.string() + ": cannot be written");
}

}  // namespace

MarkedDirectory::MarkedDirectory(fs::path target, std::string marker)
    : target_(std::move(target)), marker_(std::move(marker)) {
  if (!replaceable(target_, marker_))
    throw BatchError(target_.string() + ": exists and is not a previous output of this command; " +
                     "nothing written");
  fs::path parent = target_.parent_path();
  if (parent.empty()) parent = ".";
  std::error_code ec;
  fs::create_directories(parent, ec);
  // Lies in the target's parent so that the rename stays within one file system; mkdtemp fills in
  // the X's in place.
  std::string pattern = (parent / ("." + target_.filename().string() + ".tmp-XXXXXX")).string();
  if (!mkdtemp(pattern.data()))
    throw BatchError(parent.string() + ": cannot make a directory: " + std::strerror(errno));
  temp_ = pattern;
}

MarkedDirectory::~MarkedDirectory() {
  if (committed_) return;
  std::error_code ec;
  fs::remove_all(temp_, ec);
}

void MarkedDirectory::write(const std::string& name, const std::string& text) const {
  const fs::path p = temp_ / name;
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  write_text(p, text);
}

void MarkedDirectory::commit() {
  write(marker_, "");
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target_, ec))) {
    if (!replaceable(target_, marker_))
      throw BatchError(target_.string() + ": changed while being written; nothing replaced");
    // A rename cannot replace a directory with contents, so the old one moves aside first and is
    // moved back if the second rename fails.
    const fs::path old = temp_.string() + ".old";
    fs::rename(target_, old, ec);
    if (ec) throw BatchError(target_.string() + ": cannot be replaced: " + ec.message());
    fs::rename(temp_, target_, ec);
    if (ec) {
      std::error_code back;
      fs::rename(old, target_, back);
      throw BatchError(target_.string() + ": cannot be replaced: " + ec.message());
    }
    fs::remove_all(old, ec);
  } else {
    fs::rename(temp_, target_, ec);
    if (ec) throw BatchError(target_.string() + ": cannot be written: " + ec.message());
  }
  committed_ = true;
}

void replace_file(const fs::path& path, const std::string& text) {
  const fs::path temp = path.string() + ".tmp";
  write_text(temp, text);
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw BatchError(path.string() + ": cannot be written");
  }
}

}  // namespace velmo
