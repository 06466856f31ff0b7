// read_smc over arbitrary bytes: a record that holds together or one FormatError line.
#include "formats/readers.h"
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo::fuzz;
  const std::string text = input_text(data, size);
  check_reader([&] { return velmo::read_smc(kInputName, text); });
  return 0;
}
