// read_columns over arbitrary text, one column (with an interval) and two.
#include "formats/readers.h"
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo::fuzz;
  const std::string text = input_text(data, size);
  check_reader([&] { return velmo::read_columns(kInputName, text, 0.01); });
  try {
    velmo::read_columns(kInputName, text, std::nullopt);
  } catch (const velmo::FormatError& e) {
    check_error(e);
  }
  return 0;
}
