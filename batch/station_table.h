// A station table (CSV) moved to another directory.
//
// The scenario's station table names files (the columns record, record_inventory
// and amplification) relative to the scenario file. A variation lies in another
// directory, so it gets its own copy of the table with those names rewritten
// relative to the new directory; an amplification that is a number stays as it
// is, and so do comment lines, blank lines, the header and every row that names
// no relative file.
#pragma once

#include <filesystem>
#include <string>

namespace velmo {

// The table's text for a scenario in `to`; `from` is the base scenario's
// directory. Throws ToolError when the table cannot be read.
std::string moved_station_table(const std::filesystem::path& table,
                                const std::filesystem::path& from, const std::filesystem::path& to);

// A relative file name of a scenario in `from` as seen from `to` (absolute
// names unchanged).
std::string moved_path(const std::string& name, const std::filesystem::path& from,
                       const std::filesystem::path& to);

}  // namespace velmo
