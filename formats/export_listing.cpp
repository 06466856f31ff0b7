/*
 * Reads the records.json left in a directory by an earlier export and combines it with the listing
 * of the new one. One function names the files an export may overwrite, one those of given formats
 * that may have become stale, and one builds the merged listing. The three share a single reader
 * that turns a missing, unreadable or differently shaped listing into null, which they treat as no
 * earlier export. They only read the directory, so they must be called before the new records.json
 * is written.
 */
#include "formats/export_listing.h"

#include <algorithm>

#include "formats/text_lines.h"

namespace velmo {

namespace {

// The earlier records.json of dir, or null where there is none that an export wrote.
nlohmann::json earlier_listing(const std::filesystem::path& dir) {
  // With an error code, a missing directory counts as no listing instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(dir / "records.json", ec)) return nullptr;
  // Parsing runs without exceptions: broken JSON gives a discarded value, which is no object and
  // so ends as null below.
  nlohmann::json doc =
      nlohmann::json::parse(read_file((dir / "records.json").string()), nullptr, false);
  if (!doc.is_object() || !doc.contains("records") || !doc["records"].is_array()) return nullptr;
  return doc;
}

// Entries that are not strings are dropped, so a damaged listing loses names but does not stop the
// export.
void add_string(std::vector<std::string>& out, const nlohmann::json& v) {
  if (v.is_string()) out.push_back(v.get<std::string>());
}

// Every file of the listing's format entries (and, for a listing of before the entries,
// of its records).
std::vector<std::string> listed_files(const nlohmann::json& doc,
                                      const std::vector<std::string>* only) {
  // A file usually appears twice, from its format's entry and from its record; the callers only
  // search the list or remove by name, so duplicates do no harm.
  std::vector<std::string> names;
  // A null `only` selects all formats.
  const auto wanted = [&](const std::string& f) {
    return !only || std::find(only->begin(), only->end(), f) != only->end();
  };
  if (doc.contains("exports") && doc["exports"].is_object())
    for (const auto& [format, entry] : doc["exports"].items())
      if (wanted(format) && entry.is_object() && entry.contains("files") &&
          entry["files"].is_array())
        for (const nlohmann::json& f : entry["files"]) add_string(names, f);
  // Needs "records" to be an array, which earlier_listing has checked.
  for (const nlohmann::json& r : doc["records"]) {
    if (!r.is_object() || !r.contains("files") || !r["files"].is_object()) continue;
    for (const auto& [format, f] : r["files"].items())
      if (wanted(format)) add_string(names, f);
  }
  return names;
}

}  // namespace

// An unrelated records.json gives an empty list, so it is not itself counted as a file of an
// earlier export.
std::vector<std::string> earlier_export_files(const std::filesystem::path& dir) {
  const nlohmann::json doc = earlier_listing(dir);
  if (doc.is_null()) return {};
  std::vector<std::string> names = listed_files(doc, nullptr);
  names.push_back("records.json");
  names.push_back("stations.xml");
  return names;
}

// Leaves out the two shared files that earlier_export_files adds, because they belong to no single
// format.
std::vector<std::string> earlier_files_of(const std::filesystem::path& dir,
                                          const std::vector<std::string>& formats) {
  const nlohmann::json doc = earlier_listing(dir);
  return doc.is_null() ? std::vector<std::string>{} : listed_files(doc, &formats);
}

nlohmann::json merged_listing(const std::filesystem::path& dir, nlohmann::json now) {
  const nlohmann::json earlier = earlier_listing(dir);
  if (earlier.is_null() || !earlier.contains("exports") || !earlier["exports"].is_object())
    return now;
  // The new entry wins where both have a format: an earlier csv and sac followed by a new sac keep
  // the old csv and take the new sac. This must come before the records are merged, as that loop
  // tests the merged exports.
  for (const auto& [format, entry] : earlier["exports"].items())
    if (!now["exports"].contains(format)) now["exports"][format] = entry;
  // A record keeps its files of other formats where the earlier export had its identifier.
  for (nlohmann::json& r : now["records"]) {
    // Matched by identifier, not by position. An earlier record whose identifier is gone is not
    // carried over, though its files stay listed under a kept format's entry.
    for (const nlohmann::json& e : earlier["records"]) {
      if (!e.is_object() || e.value("id", "") != r.value("id", "") || !e.contains("files") ||
          !e["files"].is_object())
        continue;
      for (const auto& [format, f] : e["files"].items())
        if (!r["files"].contains(format) && now["exports"].contains(format)) r["files"][format] = f;
    }
  }
  return now;
}

}  // namespace velmo
