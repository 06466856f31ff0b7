// detect_format over arbitrary bytes, then the reader of the format it names
// (waveform-record files included): what is recognised must read or be refused
// in one FormatError line.
#include "formats/readers.h"
#include "tests/fuzz/format_fuzz.h"

// Lets the detected format choose a single reader for the input, has check_reader judge the record
// or FormatError that comes back, and then requires that neither detection nor reading printed to
// the console.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo::fuzz;
  // The first call also installs the console redirect, so it must come before detection and
  // reading for their output to be captured.
  reset_console();
  const std::string bytes = input_text(data, size);
  const std::string format = velmo::detect_format(bytes);
  const std::string& f = kInputName;
  check_reader([&] {
    if (format == "sac") return velmo::read_sac(f, bytes);
    if (format == "mseed") return velmo::read_mseed(f, bytes, "");
    if (format == "knet") return velmo::read_knet(f, bytes);
    if (format == "cosmos") return velmo::read_cosmos(f, bytes, "");
    if (format == "at2") return velmo::read_at2(f, bytes);
    if (format == "esm") return velmo::read_esm(f, bytes);
    if (format == "columns") return velmo::read_columns(f, bytes, 0.01);
    if (format == "csmip") return velmo::read_csmip(f, bytes, "1");
    if (format == "usc") return velmo::read_usc(f, bytes, "1");
    if (format == "bhrc") return velmo::read_bhrc(f, bytes, "3");
    if (format == "unam") return velmo::read_unam(f, bytes, "2");
    if (format == "renadic") return velmo::read_renadic(f, bytes, "1");
    if (format == "afad") return velmo::read_afad(f, bytes, "3");
    if (format == "cwa") return velmo::read_cwa(f, bytes, "1");
    if (format == "smc") return velmo::read_smc(f, bytes);
    if (format == "geonet") return velmo::read_geonet(f, bytes, "1");
    // A name matched by no branch above ends here, and the input's length picks the last argument
    // from 1 to 3: 7 bytes give 1 + 1 = 2.
    return velmo::read_velmo(f, bytes, 1 + static_cast<int>(size % 3));
  });
  FUZZ_CHECK(console_sink().str().empty());
  return 0;
}
