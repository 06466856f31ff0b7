// velmo-report's --stations reader (read_stations_csv) on a file of this process.
//
// Checks: the file gives its sites or is refused: an InputError naming a line of
// the file (0 for the file as a whole) or a ToolError of status 1 naming it, one
// line where the text has no quoted field (only quotes bring a line break into a
// field); every site read has a name and finite coordinates, and a distance that is
// finite or unknown (NaN).
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "report/site_info.h"
#include "tests/fuzz/fuzz_support.h"
#include "tool/tool_error.h"

namespace {

// The file the input is written to; removed at exit.
const std::string& stations_file() {
  static const std::string path = [] {
    char name[] = "/tmp/velmo-stations-fuzz-XXXXXX";
    const int fd = ::mkstemp(name);
    FUZZ_CHECK(fd >= 0);
    ::close(fd);
    std::atexit([] { ::unlink(stations_file().c_str()); });
    return std::string(name);
  }();
  return path;
}

long line_count(const std::string& text) {
  long n = 1;
  for (const char c : text) n += c == '\n';
  return n;
}

void check_message(const std::string& what, bool quotes) {
  FUZZ_CHECK(!what.empty());
  FUZZ_CHECK(quotes || what.find('\n') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = velmo::fuzz::input_text(data, size);
  const bool quotes = text.find('"') != std::string::npos;
  {
    std::ofstream out(stations_file(), std::ios::binary | std::ios::trunc);
    out << text;
    FUZZ_CHECK(static_cast<bool>(out));
  }
  try {
    for (const velmo::SiteInfo& s : velmo::read_stations_csv(stations_file())) {
      FUZZ_CHECK(!s.name.empty());
      FUZZ_CHECK(std::isfinite(s.longitude) && std::isfinite(s.latitude));
      FUZZ_CHECK(std::isfinite(s.distance_km) || std::isnan(s.distance_km));
      FUZZ_CHECK(s.components == 1);
    }
  } catch (const velmo::InputError& e) {
    FUZZ_CHECK(e.line >= 0 && e.line <= line_count(text));
    check_message(e.what(), quotes);
  } catch (const velmo::ToolError& e) {
    FUZZ_CHECK(e.status() == velmo::kExitRefused);
    FUZZ_CHECK(std::string(e.what()).starts_with(stations_file() + ":"));
    check_message(e.what(), quotes);
  }
  return 0;
}
