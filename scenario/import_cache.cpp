/*
 * Answers an import from a stored copy when the same input and options have come before, and
 * otherwise calls import_record and stores what it returns. key_of() hashes what the result
 * depends on; import() then looks in memory_ when directory_ is empty, or else in a file named
 * after the key. entry_of() and read_entry() are two halves of one binary layout and must change
 * together. An entry that cannot be read or written costs a fresh import, not an error.
 */
#include "scenario/import_cache.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <type_traits>

#include "scenario/sha256.h"
#include "tool/atomic_file.h"
#include "tool/number_text.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

// Opens an entry file. read_entry() compares it before parsing, and Reader starts at its length.
constexpr std::string_view kMagic = "velmo imported record 1\n";

// The entry's key; nullopt when an input cannot be read (the import then says why).
std::optional<std::string> key_of(const std::string& file, const ImportOptions& o) {
  const auto data = file_sha256(file);
  if (!data) return std::nullopt;
  std::string inventory;
  if (!o.inventory.empty()) {
    const auto digest = file_sha256(o.inventory);
    if (!digest) return std::nullopt;
    inventory = *digest;
  }
  // The line breaks keep neighbouring fields apart: format "ab" with units "c" must not hash like
  // "a" with "bc". A dt that is not set becomes "-", which no number is written as.
  const std::string text = std::string(VELMO_VERSION) + '\n' + *data + '\n' + inventory + '\n' +
                           o.format + '\n' + o.units + '\n' + o.channel + '\n' +
                           (o.dt ? shortest_text(*o.dt) : "-") + '\n' + shortest_text(o.start) +
                           '\n' + o.title + '\n' + std::to_string(o.index) + '\n';
  return text_sha256(text);
}

template <class T>
void put(std::string& out, const T& v) {
  // Values go out as their bytes in memory, so a type holding pointers, such as a string, must go
  // through put_text() instead.
  static_assert(std::is_trivially_copyable_v<T>);
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
void put_text(std::string& out, const std::string& s) {
  put(out, static_cast<std::uint64_t>(s.size()));
  out += s;
}

std::string entry_of(const ImportedRecord& r) {
  std::string out(kMagic);
  put_text(out, r.title);
  put(out, r.IHD2);
  put(out, r.IHD4);
  put(out, r.IHEAD);
  put(out, r.RHEAD);
  put(out, static_cast<std::uint8_t>(r.header_carried));
  put(out, static_cast<std::uint64_t>(r.samples.size()));
  out.append(reinterpret_cast<const char*>(r.samples.data()), r.samples.size() * sizeof(double));
  put(out, static_cast<std::uint64_t>(r.warnings.size()));
  for (const std::string& w : r.warnings) put_text(out, w);
  return out;
}

// Walks an entry's text from just past kMagic, which the caller must have found there: with pos_
// never beyond the end, the subtractions below cannot wrap. It keeps a reference, so the text must
// outlive it.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}
  template <class T>
  bool get(T& v) {
    if (text_.size() - pos_ < sizeof v) return false;
    std::memcpy(&v, text_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return true;
  }
  bool get_bytes(void* to, std::uint64_t n) {
    // Compares n with what is left rather than adding it to pos_, as a damaged length near the top
    // of 64 bits would overflow the sum.
    if (text_.size() - pos_ < n) return false;
    std::memcpy(to, text_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  bool get_text(std::string& s) {
    std::uint64_t n = 0;
    if (!get(n) || text_.size() - pos_ < n) return false;
    s.assign(text_, pos_, n);
    pos_ += n;
    return true;
  }
  bool at_end() const { return pos_ == text_.size(); }

 private:
  const std::string& text_;
  std::size_t pos_ = kMagic.size();
};

std::optional<ImportedRecord> read_entry(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.compare(0, kMagic.size(), kMagic) != 0) return std::nullopt;
  Reader r(text);
  ImportedRecord rec;
  std::uint8_t carried = 0;
  std::uint64_t samples = 0, warnings = 0;
  // The sample count is checked before the resize, so a damaged one cannot ask for a huge
  // allocation: a text of 1000 bytes has room for at most 125 doubles.
  if (!r.get_text(rec.title) || !r.get(rec.IHD2) || !r.get(rec.IHD4) || !r.get(rec.IHEAD) ||
      !r.get(rec.RHEAD) || !r.get(carried) || !r.get(samples) || samples > text.size() / 8)
    return std::nullopt;
  rec.header_carried = carried != 0;
  rec.samples.resize(samples);
  if (!r.get_bytes(rec.samples.data(), samples * sizeof(double)) || !r.get(warnings) ||
      warnings > text.size())
    return std::nullopt;
  rec.warnings.resize(warnings);
  for (std::string& w : rec.warnings)
    if (!r.get_text(w)) return std::nullopt;
  // Bytes left over mean that the entry is not what entry_of() wrote, so it is refused like a
  // short one.
  if (!r.at_end()) return std::nullopt;
  return rec;
}

}  // namespace

// Drops the entry stored first, not the one used least recently. The key must not be in memory_
// yet, or memory_order_ would list it twice; import() calls this only after a failed find.
void ImportCache::keep_in_memory(const std::string& key, const ImportedRecord& record) {
  if (memory_.size() >= kMemoryEntries) {
    memory_.erase(memory_order_.front());
    memory_order_.pop_front();
  }
  memory_.emplace(key, record);
  memory_order_.push_back(key);
}

ImportedRecord ImportCache::import(const std::string& file, const ImportOptions& options) {
  const std::optional<std::string> key = key_of(file, options);
  if (!key) {
    ++imports_;
    return import_record(file, options);  // it says why the file cannot be read
  }
  if (directory_.empty()) {
    if (const auto it = memory_.find(*key); it != memory_.end()) return it->second;
    ++imports_;
    ImportedRecord record = import_record(file, options);
    keep_in_memory(*key, record);
    return record;
  }
  const fs::path entry = fs::path(directory_) / (*key + ".rec");
  if (std::optional<ImportedRecord> kept = read_entry(entry)) {
    ++hits_;
    return std::move(*kept);
  }
  ++misses_;
  ++imports_;
  ImportedRecord record = import_record(file, options);
  std::error_code ec;
  // An error here is ignored because the write that follows then throws, and that is caught.
  fs::create_directories(directory_, ec);
  try {
    write_file_atomically(entry.string(), entry_of(record));
  } catch (const std::exception&) {
    // A cache that cannot be written costs the next run an import, nothing more.
  }
  return record;
}

}  // namespace velmo
