// Shared check of the format readers' fuzz targets: a reader either returns a
// record that holds together or throws a FormatError of one line naming the input
// ("fuzz-input:LINE: ..." or "fuzz-input:byte N: ..." or "fuzz-input: ..."). Any
// other exception escapes and ends the process, so libFuzzer keeps the input.
#pragma once

#include <cmath>
#include <string>

#include "formats/import_record.h"
#include "formats/raw_record.h"
#include "tests/fuzz/fuzz_support.h"

namespace velmo::fuzz {

inline const std::string kInputName = "fuzz-input";

inline void check_error(const FormatError& e) {
  const std::string what = e.what();
  FUZZ_CHECK(what.starts_with(kInputName + ":"));
  FUZZ_CHECK(what.find('\n') == std::string::npos);
}

inline void check_record(const RawRecord& r) {
  FUZZ_CHECK(r.dt > 0.0 && std::isfinite(r.dt));
  for (const double v : r.samples) FUZZ_CHECK(std::isfinite(v));
}

template <typename Read>
void check_reader(Read read) {
  try {
    check_record(read());
  } catch (const FormatError& e) {
    check_error(e);
  }
}

}  // namespace velmo::fuzz
