// read_unam over arbitrary bytes, with no channel and each of its three picked: a
// record that holds together or one FormatError line.
#include "formats/readers.h"
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo::fuzz;
  const std::string text = input_text(data, size);
  for (const char* channel : {"", "1", "2", "3"})
    check_reader([&] { return velmo::read_unam(kInputName, text, channel); });
  return 0;
}
