// read_renadic over arbitrary bytes, with no channel, a channel's number and a
// channel's code picked: a record that holds together or one FormatError line.
#include "formats/readers.h"
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo::fuzz;
  const std::string text = input_text(data, size);
  check_reader([&] { return velmo::read_renadic(kInputName, text, ""); });
  check_reader([&] { return velmo::read_renadic(kInputName, text, "2"); });
  check_reader([&] { return velmo::read_renadic(kInputName, text, "HNZ"); });
  return 0;
}
