#include "report/report_directory.h"

#include <fcntl.h>
#include <stdio.h>   // renameat2
#include <stdlib.h>  // mkdtemp

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace velmo {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& path, const std::string& what) {
  throw OutputError(path.string() + ": " + what);
}

bool is_previous_report(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_empty(dir, ec) && !ec) return true;
  return fs::is_regular_file(dir / "index.html", ec) ||
         fs::is_regular_file(dir / "summary.csv", ec);
}

void write_file(const fs::path& path, const std::string& content) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) fail(path.parent_path(), "cannot create directory: " + ec.message());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) fail(path, std::string("cannot create: ") + std::strerror(errno));
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) fail(path, std::string("cannot write: ") + std::strerror(errno));
}

// Moves `from` to `to`, replacing the directory `to` when it exists.
void move_into_place(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::exists(to, ec)) {
    fs::rename(from, to, ec);
    if (ec) fail(to, "cannot move the report into place: " + ec.message());
    return;
  }
  // Swap the two directories in one step, then remove the old report.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    fs::remove_all(from, ec);
    return;
  }
  // Without an atomic exchange: move the old report aside first.
  const fs::path old = from.string() + ".old";
  fs::rename(to, old, ec);
  if (ec) fail(to, "cannot replace the previous report: " + ec.message());
  fs::rename(from, to, ec);
  if (ec) {
    std::error_code back;
    fs::rename(old, to, back);
    fail(to, "cannot move the report into place: " + ec.message());
  }
  fs::remove_all(old, ec);
}

}  // namespace

void write_report_directory(const std::string& dir_name, const std::vector<ReportFile>& files) {
  const fs::path dir = fs::path(dir_name).lexically_normal();
  fs::path target = dir;
  if (!target.has_filename()) target = target.parent_path();  // "out/" → "out"
  if (target.empty() || target.filename() == "." || target.filename() == "..")
    fail(dir, "names no new directory for the report");
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(target, ec);
  if (fs::exists(st)) {
    if (!fs::is_directory(st)) fail(target, "exists and is not a directory");
    if (!is_previous_report(target))
      fail(target, "exists and holds no previous report; not replacing it");
  }
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  fs::create_directories(parent, ec);
  if (ec) fail(parent, "cannot create directory: " + ec.message());

  std::string pattern = (parent / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    fail(parent, std::string("cannot create a directory: ") + std::strerror(errno));
  const fs::path temp = pattern;
  try {
    for (const ReportFile& f : files) write_file(temp / f.name, f.content);
    fs::permissions(temp,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
    move_into_place(temp, target);
  } catch (...) {
    fs::remove_all(temp, ec);
    throw;
  }
}

}  // namespace velmo
