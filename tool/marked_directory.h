// An output directory written whole or not at all, replacing only what the same
// command wrote before.
//
// Every marked output carries a marker file (".velmo-run", ".velmo-report", ...)
// whose first line names the kind of output, then optional "KEY: VALUE" lines,
// then "file SIZE HASH NAME" for every file written (size in bytes, 64-bit FNV-1a
// of the bytes in hex, NAME relative to the directory with '/').
//
// The steps, in order:
//   1. the lock (output_lock.h): a second writer refuses at once;
//   2. the check: a target that exists is replaced only when it is a real
//      directory (not a link) that is empty, or that carries the same marker and
//      holds nothing but the files it lists, unchanged, none of them write-protected
//      (no write permission for its owner: what `chmod -R a-w` leaves); anything else
//      is refused with ToolError (status 1) "TARGET: holds NAME, which velmo run did
//      not write; nothing written" naming the first foreign file;
//   3. a temporary directory beside it, ".NAME.velmo-tmp-XXXXXX" (hidden_name.h),
//      of mode 0777 & ~umask (as mkdir gives), where the command writes, registered
//      (temporaries.h) so that a message names TARGET for it and a second signal
//      removes it;
//   4. commit(): the marker, every file synced, the directory renamed into place
//      (exchanged with the earlier output, which is kept until the new one is
//      complete and removed after; should that removal fail, status 2 says where
//      it is left), the parent synced.
// A directory that was never committed is removed with everything in it when the
// object goes (an error or an interruption), and the target is as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/output_lock.h"
#include "tool/temporaries.h"

namespace velmo {

class MarkedDirectory {
 public:
  // `marker`: the marker file's name; `kind`: the marker's first line;
  // `command`: who writes it, for the messages ("velmo run").
  MarkedDirectory(const std::filesystem::path& target, std::string marker, std::string kind,
                  std::string command);
  ~MarkedDirectory();
  MarkedDirectory(const MarkedDirectory&) = delete;
  MarkedDirectory& operator=(const MarkedDirectory&) = delete;

  const std::filesystem::path& path() const { return temp_; }      // where to write now
  const std::filesystem::path& target() const { return target_; }  // where it goes
  // Writes a whole file into the temporary directory (name relative to it).
  void write(const std::string& name, std::string_view text) const;
  // Lists every file under path() in the marker and moves the directory into place.
  // `notes`: "KEY: VALUE" lines of the marker after its first.
  void commit(const std::vector<std::string>& notes = {});

 private:
  std::filesystem::path target_, temp_;
  std::string marker_, kind_, command_;
  OutputLock lock_;
  std::optional<Temporary> registered_;
  bool committed_ = false;
};

// Why `target` may not be replaced by an output of this marker, or "" when it may.
std::string marked_output_refusal(const std::filesystem::path& target, const std::string& marker,
                                  const std::string& kind, const std::string& command);

// "out/" → "out"; refuses (status 1) a name that is no directory of its own, or one
// longer than a file name may be (NAME_MAX bytes).
std::filesystem::path output_target(const std::string& name);

std::uint64_t fnv1a(std::string_view bytes);

}  // namespace velmo
