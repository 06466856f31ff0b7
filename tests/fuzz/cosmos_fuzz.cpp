// read_cosmos over arbitrary bytes, with and without a channel picked.
#include "formats/readers.h"
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo::fuzz;
  const std::string text = input_text(data, size);
  check_reader([&] { return velmo::read_cosmos(kInputName, text, ""); });
  check_reader([&] { return velmo::read_cosmos(kInputName, text, "2"); });
  check_reader([&] { return velmo::read_cosmos(kInputName, with_crlf(text), ""); });
  return 0;
}
