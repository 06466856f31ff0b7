/*
 * Builds an output in a temporary directory beside its target, then renames or exchanges it into
 * place. The marker ties two runs together: listing_of writes a size and hash for each regular
 * file at commit, and a later run's directory_refusal reads them back through marker_files to tell
 * untouched output from foreign or edited files. That check runs twice, in the constructor and
 * again just after the exchange. Until commit succeeds, temp_ belongs to the object and its
 * destructor removes it.
 */
#include "tool/marked_directory.h"

#include <fcntl.h>
#include <stdio.h>   // renameat2
#include <stdlib.h>  // mkdtemp
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "tool/atomic_file.h"
#include "tool/hidden_name.h"
#include "tool/interruption.h"
#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

namespace {

struct FileStamp {
  std::uintmax_t size = 0;
  std::uint64_t hash = 0;
};

bool read_whole(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The size and FNV-1a hash of a file, read a block at a time (a run's records may be
// larger than what it keeps in memory); false when it cannot be read.
bool stamp_of(const fs::path& path, FileStamp& stamp) {
  // Must give the same hash as fnv1a over the whole content; an empty file gives size 0 and the
  // starting value of h.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::uint64_t h = 14695981039346656037ull;
  std::uintmax_t size = 0;
  std::vector<char> buf(1 << 16);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last read is usually short and puts the stream in a failed state, but gcount still tells
    // how many bytes came, so they are hashed before the loop ends.
    for (std::streamsize k = 0; k < in.gcount(); ++k) {
      h ^= static_cast<unsigned char>(buf[static_cast<std::size_t>(k)]);
      h *= 1099511628211ull;
    }
    size += static_cast<std::uintmax_t>(in.gcount());
  }
  if (in.bad()) return false;
  stamp = {size, h};
  return true;
}

// The files a marker lists, or false when `dir` carries no readable marker of `kind`.
bool marker_files(const fs::path& dir, const std::string& marker, const std::string& kind,
                  std::map<std::string, FileStamp>& files) {
  std::error_code ec;
  // symlink_status does not follow links, so a marker that is itself a symbolic link does not
  // count.
  if (!fs::is_regular_file(fs::symlink_status(dir / marker, ec))) return false;
  std::string text;
  if (!read_whole(dir / marker, text)) return false;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kind) return false;
  while (std::getline(in, line)) {
    // Other lines are the notes given to commit; they play no part in the check.
    if (line.rfind("file ", 0) != 0) continue;
    std::istringstream f(line.substr(5));
    FileStamp stamp;
    std::string name;
    // "file 12 a1f legacy/my file.txt" gives size 12, hash 0xa1f and the name "legacy/my
    // file.txt": after one space the rest of the line is the name, so it may hold spaces. One
    // malformed line rejects the whole marker.
    if (!(f >> stamp.size >> std::hex >> stamp.hash >> std::dec) || f.get() != ' ' ||
        !std::getline(f, name) || name.empty())
      return false;
    files[name] = stamp;
  }
  return true;
}

std::set<std::string> parents_of(const std::map<std::string, FileStamp>& files) {
  std::set<std::string> parents;
  for (const auto& [name, stamp] : files)
    for (fs::path p = fs::path(name).parent_path(); !p.empty(); p = p.parent_path())
      parents.insert(p.generic_string());
  return parents;
}

bool write_protected(const fs::file_status& st) {
  return (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

// Why the existing directory `dir` may not be replaced, or "".
std::string directory_refusal(const fs::path& dir, const std::string& marker,
                              const std::string& kind, const std::string& command) {
  std::error_code ec;
  // Comes before the empty case, so an empty directory that is write-protected is refused too.
  if (write_protected(fs::symlink_status(dir, ec)))
    return "is write-protected (make it writable to have it replaced)";
  if (fs::is_empty(dir, ec) && !ec) return "";
  std::map<std::string, FileStamp> files;
  if (!marker_files(dir, marker, kind, files))
    return "exists and is not an output of " + command + " (no " + marker + " in it)";
  // The marker lists regular files only, so the directories that may be present are worked out
  // from their names. The walk below looks at what is there: a listed file that has since been
  // deleted is no reason to refuse.
  const std::set<std::string> parents = parents_of(files);
  fs::recursive_directory_iterator it(dir, ec), end;
  if (ec) return "cannot be read: " + ec.message();
  for (; it != end; it.increment(ec)) {
    if (ec) return "cannot be read: " + ec.message();
    const std::string rel = it->path().lexically_relative(dir).generic_string();
    const fs::file_status st = it->symlink_status(ec);
    // A symbolic link skips this test and, being neither a directory nor a regular file in st,
    // ends at the last refusal of the loop.
    if (!fs::is_symlink(st) && write_protected(st))
      return "holds " + rel + ", which is write-protected (make it writable to have it replaced)";
    if (rel == marker) continue;
    const auto listed = files.find(rel);
    if (fs::is_directory(st) && parents.count(rel)) continue;
    if (fs::is_regular_file(st) && listed != files.end()) {
      FileStamp now;
      // A file that cannot be read counts as changed, since its content cannot be compared.
      if (stamp_of(it->path(), now) && now.size == listed->second.size &&
          now.hash == listed->second.hash)
        continue;
      return "holds " + rel + ", changed since " + command + " wrote it";
    }
    return "holds " + rel + ", which " + command + " did not write";
  }
  return "";
}

// The directory is made in the target's own parent so that commit can move it by a rename, which
// does not work across file systems.
fs::path temp_directory_beside(const fs::path& target) {
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) throw system_failure(parent.string(), "create the directory", ec.value());
  std::string pattern =
      (parent / hidden_name(target.filename().string(), ".velmo-tmp-XXXXXX")).string();
  // mkdtemp replaces the X's inside pattern itself, so from here pattern is the real path. It
  // creates the directory with mode 0700, hence the chmod.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw system_failure(parent.string(), "create a directory", errno);
  if (::chmod(pattern.c_str(), new_directory_mode()) != 0) {
    // Saved first, because the removal may change errno.
    const int error = errno;
    fs::remove(pattern, ec);
    throw system_failure(pattern, "set the permissions of", error);
  }
  return pattern;
}

// The marker's lines for every file under `dir`, each synced.
std::string listing_of(const fs::path& dir, const std::string& marker) {
  // Directory iteration has no fixed order; the map gives the same listing for the same files.
  std::map<std::string, std::string> lines;  // sorted by name
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string rel = it->path().lexically_relative(dir).generic_string();
    // The marker is written after this listing and cannot hold its own hash.
    if (rel == marker) continue;
    // Stands before the regular-file test so that subdirectories are synced as well.
    if (!sync_path(it->path().string())) throw system_failure(it->path().string(), "sync", errno);
    // An empty subdirectory gets no line, so directory_refusal would later take it for something
    // the command did not write.
    if (!it->is_regular_file()) continue;
    FileStamp stamp;
    if (!stamp_of(it->path(), stamp)) throw system_failure(it->path().string(), "read", errno);
    std::ostringstream o;
    // An empty file "a.txt" gives "file 0 cbf29ce484222325 a.txt"; marker_files depends on this
    // order and on the single space before the name.
    o << "file " << stamp.size << ' ' << std::hex << stamp.hash << std::dec << ' ' << rel << '\n';
    lines[rel] = o.str();
  }
  // A failed increment turns the iterator into the end one, so the error has to be looked at after
  // the loop too.
  if (ec) throw system_failure(dir.string(), "read", ec.value());
  std::string text;
  for (const auto& [name, line] : lines) text += line;
  return text;
}

bool exchange(const fs::path& a, const fs::path& b) {
  // Swaps the two names in one step, so the target name exists throughout; both paths must exist.
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

}  // namespace

fs::path output_target(const std::string& name) {
  // Works on the text alone, without looking at the disk: "a/../out/" becomes "out/", while "a/.."
  // becomes "." and is refused below.
  fs::path p = fs::path(name).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();  // "out/" → "out"
  if (p.empty() || p.filename() == "." || p.filename() == "..")
    throw ToolError(quoted_value(name) + ": not a directory name of its own");
  if (p.filename().string().size() > NAME_MAX)
    throw ToolError(quoted_value(name) + ": a name of " +
                    std::to_string(p.filename().string().size()) +
                    " bytes, longer than the file system takes (" + std::to_string(NAME_MAX) +
                    ")");
  return p;
}

std::string marked_output_refusal(const fs::path& target, const std::string& marker,
                                  const std::string& kind, const std::string& command) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(target, ec);
  if (!fs::exists(st)) return "";
  if (fs::is_symlink(st)) return "is a symbolic link";
  if (!fs::is_directory(st)) return "exists and is not a directory";
  return directory_refusal(target, marker, kind, command);
}

// lock_ is initialised before the body runs, so the check and the temporary directory come under
// the lock.
MarkedDirectory::MarkedDirectory(const fs::path& target, std::string marker, std::string kind,
                                 std::string command)
    : target_(target),
      marker_(std::move(marker)),
      kind_(std::move(kind)),
      command_(std::move(command)),
      lock_(target_) {
  if (const std::string why = marked_output_refusal(target_, marker_, kind_, command_); !why.empty())
    throw ToolError(target_.string() + ": " + why + "; nothing written");
  temp_ = temp_directory_beside(target_);
  registered_.emplace(temp_.string(), target_.string(), TemporaryKind::Directory);
}

MarkedDirectory::~MarkedDirectory() {
  // The members, lock_ among them, are destroyed after this body, so the removal still happens
  // under the lock.
  if (committed_ || temp_.empty()) return;
  std::error_code ec;
  fs::remove_all(temp_, ec);
}

void MarkedDirectory::write(const std::string& name, std::string_view text) const {
  // name must be relative: joining an absolute path would discard temp_ and write elsewhere.
  const fs::path p = temp_ / name;
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  if (ec) throw system_failure(p.parent_path().string(), "create the directory", ec.value());
  write_file_atomically(p.string(), text);
}

void MarkedDirectory::commit(const std::vector<std::string>& notes) {
  stop_if_interrupted();
  std::string text = kind_ + "\n";
  // A note must not begin with "file ", or marker_files would read it as a listed file.
  for (const std::string& n : notes) text += n + "\n";
  text += listing_of(temp_, marker_);
  // Written once the files it lists are synced and hashed; anything added to temp_ after the
  // listing would count as foreign next time.
  write_file_atomically((temp_ / marker_).string(), text);
  if (!sync_path(temp_.string())) throw system_failure(temp_.string(), "sync", errno);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(target_, ec))) {
    fs::rename(temp_, target_, ec);
    if (ec) throw system_failure(target_.string(), "write", ec.value());
    registered_->placed();
  } else {
    if (!exchange(temp_, target_)) throw system_failure(target_.string(), "replace", errno);
    registered_->placed();  // temp_ names the earlier output from here on
    // temp_ now holds the earlier output, checked again now that it is out of the way.
    if (const std::string why = marked_output_refusal(temp_, marker_, kind_, command_);
        !why.empty()) {
      // Swapping back returns the earlier output to its place. temp_ then names the new output
      // again, and as committed_ is still false the destructor removes it.
      if (exchange(temp_, target_)) {
        throw ToolError(target_.string() + ": " + why + "; nothing written");
      }
      committed_ = true;  // never remove what is now the user's
      throw ToolError(target_.string() + ": " + why + "; it is now at " + temp_.string(),
                      kExitFailed);
    }
    fs::remove_all(temp_, ec);
    if (ec) {  // the new output is in place; the earlier one is said to be left
      // Keeps the destructor from trying the removal again; the earlier output may already have
      // lost some of its files.
      committed_ = true;
      throw ToolError(target_.string() + ": written, but the earlier output could not be "
                      "removed (" + ec.message() + "): it is left at " + temp_.string(),
                      kExitFailed);
    }
  }
  // Set before the parent is synced: if that sync fails, the error is reported but the new output
  // stays in place.
  committed_ = true;
  const fs::path parent = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  if (!sync_path(parent.string())) throw system_failure(parent.string(), "sync", errno);
}

}  // namespace velmo
