// read_mseed over arbitrary bytes: libmseed's parsing and our joining of records
// into one channel (gaps, rates, several channels).
#include "formats/readers.h"
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo::fuzz;
  const std::string bytes = input_text(data, size);
  check_reader([&] { return velmo::read_mseed(kInputName, bytes, ""); });
  check_reader([&] { return velmo::read_mseed(kInputName, bytes, "HNZ"); });
  return 0;
}
