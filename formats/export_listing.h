// The listing of an export directory, records.json: what every export into the
// directory wrote, so that exports accumulate.
//
// records.json holds the last export's records (each with its identifier and its file in
// every format exported so far) and, under "exports", one entry per format: the quantity
// and unit of its samples and its files. An export of a format replaces that format's
// entry (and removes the files of it no longer written); the entries of other formats are
// kept. records.json and stations.xml belong to every export.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmo {

// The files an earlier export listed in dir (records.json, stations.xml and those of
// every format); empty when dir holds no records.json of an export.
std::vector<std::string> earlier_export_files(const std::filesystem::path& dir);

// The files an earlier export of one of `formats` listed, for removal once replaced.
std::vector<std::string> earlier_files_of(const std::filesystem::path& dir,
                                          const std::vector<std::string>& formats);

// The listing after this export: `now` ({"records": [...], "exports": {...}} of this
// export alone) merged with the earlier one of dir, as the rules above say.
nlohmann::json merged_listing(const std::filesystem::path& dir, nlohmann::json now);

}  // namespace velmo
