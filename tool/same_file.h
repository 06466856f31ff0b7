// Whether an output would overwrite or remove one of the command's inputs, or a file
// the user has.
//
// Paths are compared as the file system resolves them (links followed, "." and ".."
// taken away), so that another spelling of an input, or a link to it, is seen.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmo {

// Whether `a` and `b` name one file (the same inode, or one resolved path).
bool same_file(const std::string& a, const std::string& b);

// The first of `inputs` that is `folder` or lies under it, or "" when none does.
std::string input_inside(const std::filesystem::path& folder,
                         const std::vector<std::string>& inputs);

// Refuses (ToolError, status 1: "OUTPUT: exists; give --force to replace it; nothing
// written") an output file that exists, a link or anything else under that name, unless
// `force`; a command that writes a file a user may have edited takes --force for it.
void refuse_existing_output(const std::string& output, bool force);

}  // namespace velmo
