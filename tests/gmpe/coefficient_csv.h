// The shared coefficient files of the ground-motion models (../shared/gmpe/*.csv):
// '#' lines are comments, the first other line names the columns, one row per
// intensity measure. Tests that read them skip where the folder is absent.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gmpe/ground_motion.h"

namespace velmo::gmpe::test_support {

inline std::filesystem::path shared_gmpe_file(const std::string& name) {
  return std::filesystem::path(VELMO_SOURCE_DIR) / ".." / "shared" / "gmpe" / name;
}

// Each row as column name → text.
inline std::vector<std::map<std::string, std::string>> read_coefficient_csv(
    const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> names;
  std::vector<std::map<std::string, std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
    if (names.empty()) {
      names = fields;
      continue;
    }
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < fields.size() && i < names.size(); ++i) row[names[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

// The imt column's text for a table row ("PGA", "PGV", "SA").
inline const char* csv_imt(Imt imt) {
  return imt == Imt::Pga ? "PGA" : imt == Imt::Pgv ? "PGV" : "SA";
}

// Compares every column of `columns` of the code's table with the file's rows, in order.
template <class Table, class Columns>
void expect_table_equals_csv(const Table& table, const Columns& columns,
                             const std::filesystem::path& file) {
  const auto rows = read_coefficient_csv(file);
  ASSERT_EQ(rows.size(), table.size()) << file;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("imt"), csv_imt(table[i].imt)) << file << " row " << i + 1;
    for (const auto& [name, member] : columns) {
      const auto it = rows[i].find(std::string(name));
      ASSERT_NE(it, rows[i].end()) << file << ": no column " << name;
      EXPECT_EQ(table[i].*member, std::stod(it->second))
          << file << " row " << i + 1 << " column " << name;
    }
  }
}

}  // namespace velmo::gmpe::test_support
