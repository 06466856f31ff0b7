// The output directory of a run: written under a temporary name beside it and
// renamed into place at the end.
//
// A run's directory holds the marker file ".velmo-run". An existing target is
// replaced only when it is a directory holding that marker (an earlier run) or an
// empty directory; anything else of the user's is refused and left as it is.
#pragma once

#include <string>

namespace velmo {

inline constexpr const char* kRunMarker = ".velmo-run";

// "" when `target` may be written (missing, empty, or an earlier run), else why not.
std::string output_refusal(const std::string& target);

class OutputDirectory {
 public:
  // Creates the temporary directory beside `target`; throws std::runtime_error.
  explicit OutputDirectory(std::string target);
  // Removes the temporary directory unless commit() has moved it into place.
  ~OutputDirectory();
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;

  const std::string& path() const { return temp_; }  // where to write now
  const std::string& target() const { return target_; }
  // Writes the marker and renames the directory into place, replacing an earlier
  // run's; throws std::runtime_error (the target is then as it was).
  void commit();

 private:
  std::string target_;
  std::string temp_;
  bool committed_ = false;
};

// Writes `text` to `path` under a temporary name and renames it into place;
// throws std::runtime_error naming the path.
void write_file_atomically(const std::string& path, const std::string& text);

}  // namespace velmo
