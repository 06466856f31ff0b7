// A directory of results written under a temporary name and moved into place.
//
// The files are written into a fresh hidden directory beside the target; commit()
// moves it to the target name. An existing target is replaced only when it holds
// the marker file of the same command (a previous result) or nothing at all;
// anything else is refused before anything is written. A directory that was never
// committed is removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace velmo {

class MarkedDirectory {
 public:
  // Throws BatchError "TARGET: exists and is not ... ; nothing written" when the
  // target may not be replaced, or when the temporary directory cannot be made.
  MarkedDirectory(std::filesystem::path target, std::string marker);
  ~MarkedDirectory();
  MarkedDirectory(const MarkedDirectory&) = delete;
  MarkedDirectory& operator=(const MarkedDirectory&) = delete;

  const std::filesystem::path& path() const { return temp_; }  // where to write now
  // Writes a whole file into the temporary directory (name relative to it).
  void write(const std::string& name, const std::string& text) const;
  void commit();  // writes the marker and moves the directory into place

 private:
  std::filesystem::path target_, temp_;
  std::string marker_;
  bool committed_ = false;
};

// Writes text to path under a temporary name in the same directory and renames
// it into place; throws BatchError naming the path.
void replace_file(const std::filesystem::path& path, const std::string& text);

}  // namespace velmo
