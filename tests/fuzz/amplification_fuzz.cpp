// amplification_from_text over arbitrary text: 16385 positive finite values or
// one FormatError line.
#include <cmath>

#include "core/grid.h"
#include "formats/amplification_table.h"
#include "tests/fuzz/format_fuzz.h"

// Parses each input once and accepts two endings, a table that passes the checks or a well-formed
// FormatError; another exception escapes and ends the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo::fuzz;
  const std::string text = input_text(data, size);
  try {
    const std::vector<double> v = velmo::amplification_from_text(kInputName, text);
    FUZZ_CHECK(v.size() == static_cast<std::size_t>(velmo::kNhalf));
    // NaN already fails x > 0.0, so isfinite is what rejects positive infinity.
    for (const double x : v) FUZZ_CHECK(x > 0.0 && std::isfinite(x));
  } catch (const velmo::FormatError& e) {
    check_error(e);
  }
  return 0;
}
