#include "report/report_directory.h"

#include <fcntl.h>
#include <stdio.h>   // renameat2
#include <stdlib.h>  // mkdtemp

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace velmo {

const char* const kReportMarker = ".velmo-report";

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarkerFirstLine = "velmo-report report directory";

[[noreturn]] void fail(const fs::path& path, const std::string& what) {
  throw OutputError(path.string() + ": " + what);
}

std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

struct FileStamp {
  std::uintmax_t size = 0;
  std::uint64_t hash = 0;
};

// Marker text: the first line, "input: PATH", then "file SIZE HASH NAME" per file.
std::string marker_text(const std::string& source, const std::vector<ReportFile>& files) {
  std::ostringstream o;
  o << kMarkerFirstLine << "\ninput: " << source << "\n";
  for (const ReportFile& f : files)
    o << "file " << f.content.size() << ' ' << std::hex << fnv1a(f.content) << std::dec << ' '
      << f.name << "\n";
  return o.str();
}

bool read_whole(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The files a marker lists, or false when `dir` carries no readable marker.
bool marker_files(const fs::path& dir, std::map<std::string, FileStamp>& files) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(dir / kReportMarker, ec))) return false;
  std::string text;
  if (!read_whole(dir / kReportMarker, text)) return false;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kMarkerFirstLine) return false;
  while (std::getline(in, line)) {
    if (line.rfind("file ", 0) != 0) continue;
    std::istringstream f(line.substr(5));
    FileStamp stamp;
    std::string name;
    if (!(f >> stamp.size >> std::hex >> stamp.hash >> std::dec) || f.get() != ' ' ||
        !std::getline(f, name) || name.empty())
      return false;
    files[name] = stamp;
  }
  return true;
}

// Why `dir` (an existing directory) may not be replaced, or "" when it may:
// empty, or marked and holding only the marked files, unchanged.
std::string refusal(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_empty(dir, ec) && !ec) return "";
  std::map<std::string, FileStamp> files;
  if (!marker_files(dir, files))
    return "exists and is not a report directory of velmo-report (no " +
           std::string(kReportMarker) + "); not replacing it";
  std::set<std::string> parents;  // the directories the listed files need
  for (const auto& [name, stamp] : files)
    for (fs::path p = fs::path(name).parent_path(); !p.empty(); p = p.parent_path())
      parents.insert(p.generic_string());
  fs::recursive_directory_iterator it(dir, ec), end;
  if (ec) return "cannot be read: " + ec.message();
  for (; it != end; it.increment(ec)) {
    if (ec) return "cannot be read: " + ec.message();
    const std::string rel = it->path().lexically_relative(dir).generic_string();
    const fs::file_status st = it->symlink_status(ec);
    if (rel == kReportMarker) continue;
    const auto listed = files.find(rel);
    bool ours = false;
    if (fs::is_directory(st)) {
      ours = parents.count(rel) > 0;
    } else if (fs::is_regular_file(st) && listed != files.end()) {
      std::string bytes;
      ours = read_whole(it->path(), bytes) && bytes.size() == listed->second.size &&
             fnv1a(bytes) == listed->second.hash;
      if (!ours) return "holds " + rel + ", changed since velmo-report wrote it; not replacing it";
    }
    if (!ours) return "holds " + rel + ", which velmo-report did not write; not replacing it";
  }
  return "";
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

bool exchange(const fs::path& a, const fs::path& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Moves `from` to `to`, replacing the directory `to` when it exists; the old
// directory is checked again once out of the way and removed only if still ours.
// `keep_from` is set when `from` holds the user's directory and must not be removed.
void move_into_place(const fs::path& from, const fs::path& to, bool& keep_from) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(to, ec))) {
    fs::rename(from, to, ec);
    if (ec) fail(to, "cannot move the report into place: " + ec.message());
    return;
  }
  if (exchange(from, to)) {  // `from` now holds the old report
    if (const std::string why = refusal(from); !why.empty()) {
      if (!exchange(from, to)) {
        keep_from = true;
        fail(to, why + "; it is now at " + from.string());
      }
      fail(to, why);
    }
    fs::remove_all(from, ec);
    return;
  }
  // Without an atomic exchange: move the old report aside first.
  const fs::path old = from.string() + ".old";
  fs::rename(to, old, ec);
  if (ec) fail(to, "cannot replace the previous report: " + ec.message());
  std::string why = refusal(old);
  if (why.empty()) {
    fs::rename(from, to, ec);
    if (ec) why = "cannot move the report into place: " + ec.message();
  }
  if (!why.empty()) {
    std::error_code back;
    fs::rename(old, to, back);
    if (back) fail(to, why + "; it is now at " + old.string());
    fail(to, why);
  }
  fs::remove_all(old, ec);
}

}  // namespace

void write_report_directory(const std::string& dir_name, const std::string& source,
                            const std::vector<ReportFile>& files) {
  const fs::path dir = fs::path(dir_name).lexically_normal();
  fs::path target = dir;
  if (!target.has_filename()) target = target.parent_path();  // "out/" → "out"
  if (target.empty() || target.filename() == "." || target.filename() == "..")
    fail(dir, "names no new directory for the report");
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(target, ec);
  if (fs::is_symlink(st)) fail(target, "is a symbolic link; not replacing it");
  if (fs::exists(st)) {
    if (!fs::is_directory(st)) fail(target, "exists and is not a directory; not replacing it");
    if (const std::string why = refusal(target); !why.empty()) fail(target, why);
  }
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  fs::create_directories(parent, ec);
  if (ec) fail(parent, "cannot create directory: " + ec.message());

  std::string pattern = (parent / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    fail(parent, std::string("cannot create a directory: ") + std::strerror(errno));
  const fs::path temp = pattern;
  bool keep_temp = false;
  try {
    write_file(temp / kReportMarker, marker_text(source, files));
    for (const ReportFile& f : files) write_file(temp / f.name, f.content);
    fs::permissions(temp,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
    move_into_place(temp, target, keep_temp);
  } catch (...) {
    if (!keep_temp) fs::remove_all(temp, ec);
    throw;
  }
}

}  // namespace velmo
