/*
 * Builds a run's output in a hidden directory next to the target and swaps it in by renaming. The
 * constructor makes that directory, the caller writes into path(), and commit() puts it in place;
 * without a successful commit the destructor removes it. The check of what may be replaced is
 * shared with callers who want to ask before a run.
 */
#include "scenario/output_directory.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// The result has the target's own parent, which keeps the later rename within one directory:
// "runs/a" gives "runs/.a.velmo-tmp-XXXXXX". mkdtemp replaces the six X's.
fs::path beside(const fs::path& target, const std::string& what) {
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  return parent / ("." + target.filename().string() + "." + what + "-XXXXXX");
}

std::string make_temp_dir(const fs::path& templ) {
  std::string t = templ.string();
  if (!::mkdtemp(t.data())) {
    throw std::runtime_error(templ.parent_path().string() + ": cannot create a directory (" +
                             std::strerror(errno) + ")");
  }
  // mkdtemp makes it private; a run's directory gets the permissions of any other.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(t.c_str(), 0777 & ~mask);
  return t;
}

fs::path normal_target(const std::string& target) {
  fs::path p = fs::path(target).lexically_normal();
  if (p.has_filename()) return p;
  return p.parent_path();  // "out/" → "out"
}

}  // namespace

std::string output_refusal(const std::string& target) {
  const fs::path p = normal_target(target);
  std::error_code ec;
  // symlink_status does not follow links, so a link is refused even when it points to a directory.
  const fs::file_status st = fs::symlink_status(p, ec);
  if (ec || !fs::exists(st)) return {};
  if (!fs::is_directory(st)) return "exists and is not a directory";
  if (fs::is_regular_file(fs::symlink_status(p / kRunMarker, ec))) return {};
  if (fs::is_empty(p, ec) && !ec) return {};
  return "exists and is not the output of an earlier velmo run (no " + std::string(kRunMarker) +
         " in it)";
}

OutputDirectory::OutputDirectory(std::string target) : target_(normal_target(target).string()) {
  if (target_.empty() || target_ == "." || target_ == "..") {
    throw std::runtime_error("\"" + target + "\": not a directory name of its own");
  }
  temp_ = make_temp_dir(beside(target_, "velmo-tmp"));
}

OutputDirectory::~OutputDirectory() {
  if (committed_) return;
  std::error_code ec;
  fs::remove_all(temp_, ec);
}

void OutputDirectory::commit() {
  // The marker goes in before the rename, so the directory is never in place without it.
  write_file_atomically(
      (fs::path(temp_) / kRunMarker).string(),
      "This directory was written by velmo run and is replaced by the next run.\n");
  // The target is checked again because it may have changed since the run began.
  if (std::string why = output_refusal(target_); !why.empty()) {
    throw std::runtime_error(target_ + ": " + why + "; the run is left in " + temp_);
  }
  std::error_code ec;
  std::string old;
  if (fs::exists(fs::symlink_status(target_, ec))) {
    // make_temp_dir serves here to find an unused name; the empty directory is removed again so
    // that the old run can be renamed to that name.
    old = make_temp_dir(beside(target_, "velmo-old"));
    fs::remove(old);
    fs::rename(target_, old, ec);
    if (ec) throw std::runtime_error(target_ + ": cannot be replaced (" + ec.message() + ")");
  }
  fs::rename(temp_, target_, ec);
  if (ec) {
    std::error_code back;
    // The earlier run goes back under its name when the new one cannot take its place.
    if (!old.empty()) fs::rename(old, target_, back);
    throw std::runtime_error(target_ + ": cannot be written (" + ec.message() + ")");
  }
  // Set before the clean-up: the new run is in place by now, and a failure to delete the old one
  // is ignored.
  committed_ = true;
  if (!old.empty()) fs::remove_all(old, ec);
}

void write_file_atomically(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the test brings out errors of text still in the buffer. The block then
    // closes the file before it is renamed.
    out.flush();
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      throw std::runtime_error(path + ": cannot be written");
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw std::runtime_error(path + ": cannot be written");
  }
}

}  // namespace velmo
