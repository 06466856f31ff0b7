// The cases of `velmo gmpe --input CASES.csv`.
//
// Conventions. A CSV file whose first line names its columns, any of `mw`, `rjb`,
// `rrup` (km), `vs30` (m/s), `rake` (deg), `depth` (km) and `region` (global,
// california, china-turkey or italy-japan), each at most once, in any order; every
// further non-blank line is one case, numbered from 1. A column that is absent, or a
// cell left empty, is a value the case does not give (the command's options give it
// then). Spaces around a cell are ignored. Every problem is refused with CasesError:
// "FILE:LINE: what".
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gmpe/bssa14.h"

namespace velmo::gmpe {

// The values of one case; absent: not given.
struct CaseValues {
  std::optional<double> mw, rjb, rrup, vs30, rake, depth;
  std::optional<Bssa14Region> region;
};

struct CaseRow {
  int line = 0;  // in the file
  CaseValues values;
};

struct CasesError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<CaseRow> read_cases_file(const std::string& file);

// A number as a whole text, spaces around it aside ("6.5", " +90", "-1e-3"); nothing
// for anything else, infinities and NaN included.
std::optional<double> number_from_text(std::string_view text);

}  // namespace velmo::gmpe
