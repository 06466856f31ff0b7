// A cache of imported records: what the record importer makes of a file (read, converted
// to cm/s² and resampled onto the 0.01 s grid) kept in a directory, so that the runs of a
// study that import the same observed record import it once.
//
// An entry is keyed by the SHA-256 of the input file, of its StationXML inventory when it
// has one, of every import option and of this program's version: a file changed, another
// option or another version is another key, never a stale entry. Entries are written
// under a temporary name and renamed into place (tool/atomic_file.h), so runs that share
// the directory at the same time read either a whole entry or none; two that make the
// same entry at once write the same bytes. An entry that does not read back whole is
// made again. The samples are kept as their exact doubles.
//
// Without a directory, the records imported are kept in memory by the same key (the
// last kMemoryEntries of them), so that the sites of a run that share a record
// (phase_from) import it once all the same.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "formats/import_record.h"

namespace velmo {

class ImportCache {
 public:
  // `directory` is created when missing; "" keeps nothing (every import is made).
  explicit ImportCache(std::string directory) : directory_(std::move(directory)) {}
  // import_record(file, options), from the cache when it holds it.
  ImportedRecord import(const std::string& file, const ImportOptions& options);
  int hits() const { return hits_; }      // entries of the directory read
  int misses() const { return misses_; }  // entries of the directory made
  int imports() const { return imports_; }  // import_record calls, with or without a directory
  const std::string& directory() const { return directory_; }

  static constexpr std::size_t kMemoryEntries = 64;

 private:
  std::string directory_;
  int hits_ = 0, misses_ = 0, imports_ = 0;
  std::map<std::string, ImportedRecord> memory_;
  std::deque<std::string> memory_order_;  // oldest first

  void keep_in_memory(const std::string& key, const ImportedRecord& record);
};

}  // namespace velmo
