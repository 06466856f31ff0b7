// What `velmo --version` prints: the version, the git commit and build type of the
// sources built, and the versions of the libraries the program links.
#pragma once

#include <string>

namespace velmo {

std::string version_text();

}  // namespace velmo
