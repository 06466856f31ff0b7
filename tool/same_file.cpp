/*
 * Settles path collisions by asking the file system instead of comparing strings; its errors go to
 * an error_code, and an existing output is refused by throwing ToolError.
 */
#include "tool/same_file.h"

#include <algorithm>

#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

std::string input_inside(const fs::path& folder, const std::vector<std::string>& inputs) {
  std::error_code ec;
  fs::path where = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) return "";
  if (!where.has_filename()) where = where.parent_path();  // "out/" → "out"
  for (const std::string& input : inputs) {
    const fs::path p = fs::weakly_canonical(fs::absolute(input, ec), ec);
    if (ec) continue;
    // Whole components are compared: out holds out/a.csv but not out2/a.csv, and reaching the end
    // of `where` means the entire folder path matched.
    const auto [end, at] = std::mismatch(where.begin(), where.end(), p.begin(), p.end());
    if (end == where.end()) return input;
  }
  return "";
}

void refuse_existing_output(const std::string& output, bool force) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling one counts as existing.
  if (!force && fs::exists(fs::symlink_status(output, ec)))
    throw ToolError(output + ": exists; give --force to replace it; nothing written");
}

}  // namespace velmo
