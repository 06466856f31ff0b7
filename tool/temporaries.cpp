/*
 * Keeps two registries of temporaries: a fixed slot array with atomic states, which a signal
 * handler can walk without locking or allocating, and a mutex-guarded list of directory names for
 * rewriting messages. A Temporary enters its path in a slot and, for a directory, its name pair in
 * the list; placed() withdraws both, whereas the destructor only frees the slot. The two must stay
 * apart, since a handler that waited on the mutex could deadlock with the thread it interrupted.
 */
#include "tool/temporaries.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

namespace velmo {

namespace {

enum SlotState : int { kFree = 0, kFilling = 1, kHeld = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  TemporaryKind kind = TemporaryKind::File;
  char path[PATH_MAX] = {};
};

constexpr int kSlots = 64;
Slot slots[kSlots];

std::mutex names_mutex;
std::vector<std::pair<std::string, std::string>>& directory_names() {
  static std::vector<std::pair<std::string, std::string>> names;  // temporary, final
  return names;
}

int claim_slot(const std::string& path, TemporaryKind kind) {
  // The terminating NUL needs a byte too, hence >=.
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    // A failed exchange overwrites `expected`, so it is reset for every slot.
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    slots[i].kind = kind;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    // Published last: remove_temporaries_now skips a slot in kFilling, whose path may be half
    // copied.
    slots[i].state.store(kHeld);
    return i;
  }
  return -1;
}

// The entries of getdents64.
struct DirectoryEntry {
  ino64_t ino;
  off64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

bool is_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes `name` in the directory `parent` with everything under it; only system calls.
void remove_tree_at(int parent, const char* name, int depth) {
  // A plain unlink comes first, which removes a symbolic link itself and not its target; EISDIR or
  // EPERM hints at a directory, and other results end here.
  if (::unlinkat(parent, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
  // Each level holds an open descriptor and a 4096-byte buffer on the stack, so the depth is
  // bounded.
  if (depth > 32) return;
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  alignas(8) char buf[4096];
  for (int pass = 0; pass < 4; ++pass) {  // again for what a thread wrote meanwhile
    ::lseek(fd, 0, SEEK_SET);
    long n = 0;
    while ((n = ::syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
      for (long at = 0; at < n;) {
        const auto* e = reinterpret_cast<const DirectoryEntry*>(buf + at);
        at += e->reclen;
        if (!is_dot(e->name)) remove_tree_at(fd, e->name, depth + 1);
      }
    }
    // ENOTEMPTY alone earns another pass, four in total at most.
    if (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno != ENOTEMPTY) break;
  }
  ::close(fd);
}

}  // namespace

Temporary::Temporary(const std::string& path, const std::string& final_name, TemporaryKind kind)
    : slot_(claim_slot(path, kind)) {
  if (kind != TemporaryKind::Directory) return;
  // A temporary directory lies beside its output: its own name (random, so found only
  // where it is meant) stands for the output's in every spelling of the path.
  const std::string temp = std::filesystem::path(path).filename().string();
  const std::string target = std::filesystem::path(final_name).filename().string();
  if (temp.empty() || target.empty()) return;
  name_ = temp;
  const std::lock_guard<std::mutex> lock(names_mutex);
  directory_names().emplace_back(temp, target);
}

Temporary::~Temporary() {
  if (slot_ >= 0) slots[slot_].state.store(kFree);
}

void Temporary::placed() {
  if (slot_ >= 0) slots[slot_].state.store(kFree);
  // Without this the destructor would free the slot a second time, possibly after another
  // Temporary had claimed it.
  slot_ = -1;
  if (name_.empty()) return;
  const std::lock_guard<std::mutex> lock(names_mutex);
  auto& names = directory_names();
  std::erase_if(names, [&](const auto& pair) { return pair.first == name_; });
  name_.clear();
}

std::string final_names(std::string text) {
  const std::lock_guard<std::mutex> lock(names_mutex);
  const auto& names = directory_names();
  // The latest first: a report's temporary directory lies inside its run's.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const auto& [temp, final_name] = *it;
    // The search resumes after the inserted name, so a final name that contains the temporary one
    // cannot loop forever.
    for (std::size_t at = text.find(temp); at != std::string::npos;
         at = text.find(temp, at + final_name.size())) {
      text.replace(at, temp.size(), final_name);
    }
  }
  return text;
}

void remove_temporaries_now() {
  for (Slot& s : slots) {
    if (s.state.load() != kHeld) continue;
    if (s.kind == TemporaryKind::Directory) {
      remove_tree_at(AT_FDCWD, s.path, 0);
    } else {
      ::unlink(s.path);
    }
  }
}

}  // namespace velmo
