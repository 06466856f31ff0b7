// A group of files written into one directory whole or not at all.
//
// Into a directory that does not exist yet, the files are written in a temporary
// directory beside it (".NAME.velmo-tmp-XXXXXX", as MarkedDirectory makes) that is
// renamed into place once every file is synced. Into a directory that exists (which
// may hold other files, kept as they are), every file is first written and synced
// under a temporary name beside its target; only then are they renamed into place,
// each earlier file kept under a second name until the last rename has been made, so
// that a failure puts every earlier file back and removes the new ones (the second
// name is a hard link, so that the target is never missing; where the file system
// has none, the earlier file is moved aside); a directory in a file's place is a
// failure. The directory is synced at the end. An interruption is seen between files
// while they are written (stop_if_interrupted). Every failure throws ToolError (status 2) naming
// the file and the system's error text, with nothing of the group left behind;
// a failure to sync the directory after the last rename leaves the group in place.
// Names are file names in `dir` (no '/').
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmo {

using FileGroup = std::vector<std::pair<std::string, std::string>>;  // name, content

void write_file_group(const std::string& dir, const FileGroup& files);

}  // namespace velmo
