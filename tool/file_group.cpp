#include "tool/file_group.h"

#include <stdlib.h>  // mkdtemp
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <list>

#include "tool/atomic_file.h"
#include "tool/hidden_name.h"
#include "tool/interruption.h"
#include "tool/temporaries.h"
#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

void sync_directory(const fs::path& dir) {
  const std::string name = dir.empty() ? "." : dir.string();
  if (!sync_path(name)) throw system_failure(name, "sync the directory", errno);
}

// A new directory: written whole beside it, then renamed into place.
void write_new_directory(const fs::path& dir, const FileGroup& files) {
  const fs::path parent = dir.parent_path();
  std::string temp = ((parent.empty() ? fs::path(".") : parent) /
                      hidden_name(dir.filename().string(), ".velmo-tmp-XXXXXX"))
                         .string();
  if (::mkdtemp(temp.data()) == nullptr) throw system_failure(dir.string(), "create the directory", errno);
  const Temporary registered(temp, dir.string(), TemporaryKind::Directory);
  std::error_code ec;
  try {
    if (::chmod(temp.c_str(), new_directory_mode()) != 0)
      throw system_failure(dir.string(), "create the directory", errno);
    for (const auto& [name, content] : files) {
      stop_if_interrupted();
      write_file_atomically((fs::path(temp) / name).string(), content);
    }
    stop_if_interrupted();
    if (std::rename(temp.c_str(), dir.c_str()) != 0)
      throw system_failure(dir.string(), "create the directory", errno);
  } catch (...) {
    fs::remove_all(temp, ec);
    throw;
  }
  sync_directory(parent);
}

struct Placed {
  fs::path target, temp, earlier;  // earlier: "" when there was no file before
  bool moved = false;    // the earlier file renamed to `earlier` (no hard link possible)
  bool renamed = false;  // temp renamed to target
};

// The earlier file kept under its second name: a hard link, so that the target is
// never missing; where the file system has none, the file itself moved aside.
void keep_earlier(Placed& p) {
  if (::link(p.target.c_str(), p.earlier.c_str()) == 0) return;
  const int error = errno;
  const bool no_links = error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK;
  if (!no_links || std::rename(p.target.c_str(), p.earlier.c_str()) != 0)
    throw system_failure(p.target.string(), "keep the earlier file", error);
  p.moved = true;
}

// Every file renamed into place, or (on a failure) none: the earlier files back.
void rename_all(std::vector<Placed>& group) {
  for (Placed& p : group) {
    if (!p.earlier.empty()) keep_earlier(p);
    if (std::rename(p.temp.c_str(), p.target.c_str()) != 0)
      throw system_failure(p.target.string(), "write", errno);
    p.renamed = true;
  }
}

void undo(const std::vector<Placed>& group) {
  std::error_code ec;
  for (const Placed& p : group) {
    if (p.renamed && p.earlier.empty()) fs::remove(p.target, ec);
    if ((p.renamed || p.moved) && !p.earlier.empty()) fs::rename(p.earlier, p.target, ec);
    fs::remove(p.temp, ec);
    if (!p.earlier.empty()) fs::remove(p.earlier, ec);
  }
}

void write_into_existing(const fs::path& dir, const FileGroup& files) {
  std::vector<Placed> group;
  std::list<Temporary> registered;
  try {
    for (const auto& [name, content] : files) {
      stop_if_interrupted();
      Placed p;
      p.target = dir / name;
      p.temp = write_temporary_beside(p.target.string(), content);
      registered.emplace_back(p.temp.string(), p.target.string(), TemporaryKind::File);
      group.push_back(p);
      std::error_code ec;
      const fs::file_status st = fs::symlink_status(p.target, ec);
      if (fs::is_directory(st)) throw system_failure(p.target.string(), "write", EISDIR);
      if (fs::exists(st))
        group.back().earlier =
            dir / hidden_name(p.temp.filename().string().substr(1), ".velmo-tmp-earlier");
    }
    stop_if_interrupted();
    rename_all(group);
  } catch (...) {
    undo(group);
    throw;
  }
  std::error_code ec;
  for (const Placed& p : group)
    if (!p.earlier.empty()) fs::remove(p.earlier, ec);
  sync_directory(dir);
}

}  // namespace

void write_file_group(const std::string& dir, const FileGroup& files) {
  std::error_code ec;
  fs::path d = fs::path(dir).lexically_normal();
  if (!d.has_filename()) d = d.parent_path();  // "out/" → "out"
  if (!fs::exists(fs::symlink_status(d, ec))) return write_new_directory(d, files);
  write_into_existing(d, files);
}

}  // namespace velmo
