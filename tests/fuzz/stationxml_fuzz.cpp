// find_channel over arbitrary XML: a channel response or one FormatError line.
#include <cmath>

#include "formats/station_xml.h"
#include "tests/fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo::fuzz;
  const std::string text = input_text(data, size);
  try {
    // The query is fixed, so only XML that matches it gets as far as the checks on numbers.
    const velmo::ChannelResponse r =
        velmo::find_channel(kInputName, text, "XX", "TST", "", "HNZ", 1104537600000000);
    FUZZ_CHECK(std::isfinite(r.latitude) && std::isfinite(r.longitude));
    // A response without a sensitivity passes; one that is present must be finite.
    if (r.sensitivity) FUZZ_CHECK(std::isfinite(*r.sensitivity));
  } catch (const velmo::FormatError& e) {
    // Other exception types are not caught and end the run.
    check_error(e);
  }
  return 0;
}
