// Fixtures of the report tests: temporary directories and output files.
#pragma once

#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "records/stream.h"
#include "records/waveform_record.h"

namespace velmo::testing_fixture {

// A new empty directory, removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmo-report-test.XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

struct FixtureRecord {
  std::string title;
  std::vector<double> wave;  // at most kNfft samples
};

// Writes the records with write_waveform_record, as velmo writes its output file (DT, IHD1 = 0).
inline void write_output_file(const std::string& path, const std::vector<FixtureRecord>& records) {
  Stream out(102, path);
  out.open_output();
  auto wave = std::make_unique<Series>();
  for (const FixtureRecord& r : records) {
    Title title;
    title.fill(' ');
    for (std::size_t i = 0; i < r.title.size() && i < title.size(); ++i) title[i] = r.title[i];
    wave->fill(0.0);
    for (std::size_t i = 0; i < r.wave.size(); ++i) (*wave)[i] = r.wave[i];
    IntHeader ihead{};
    RealHeader rhead{};
    write_waveform_record(out, title, DT, 7, static_cast<std::int32_t>(r.wave.size()), 5, ihead,
                          rhead, *wave, 0);
  }
}

inline std::vector<double> sine_wave(double amplitude, double period, double dt, std::size_t n) {
  std::vector<double> a(n);
  for (std::size_t k = 0; k < n; ++k)
    a[k] = amplitude * std::sin(2.0 * std::numbers::pi * static_cast<double>(k) * dt / period);
  return a;
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The XML checker on this machine: xmllint, else python3's parser; empty when
// neither is there.
inline std::string xml_checker() {
  if (std::system("command -v xmllint >/dev/null 2>&1") == 0) return "xmllint --noout";
  if (std::system("command -v python3 >/dev/null 2>&1") == 0)
    return "python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])'";
  return "";
}

// True when the file parses as well-formed XML; the checker's complaint in `diag`.
inline bool well_formed(const std::string& checker, const std::string& path, std::string& diag) {
  const std::string log = path + ".xmlcheck";
  const int rc = std::system((checker + " '" + path + "' >'" + log + "' 2>&1").c_str());
  std::ifstream in(log);
  diag.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(log);
  return rc == 0;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fields of one CSV line; quoted fields may hold commas and doubled quotes.
inline std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> f(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        f.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        f.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      f.emplace_back();
    } else {
      f.back() += c;
    }
  }
  return f;
}

// The rows of a CSV file as column name → field; a row with a field count other
// than the header's has an entry "#fields" with its count.
inline std::vector<std::map<std::string, std::string>> read_csv(const std::string& path) {
  std::istringstream in(read_file(path));
  std::string line;
  std::vector<std::map<std::string, std::string>> rows;
  if (!std::getline(in, line)) return rows;
  const std::vector<std::string> head = csv_fields(line);
  while (std::getline(in, line)) {
    const std::vector<std::string> f = csv_fields(line);
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < head.size() && i < f.size(); ++i) row[head[i]] = f[i];
    if (f.size() != head.size()) row["#fields"] = std::to_string(f.size());
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace velmo::testing_fixture
