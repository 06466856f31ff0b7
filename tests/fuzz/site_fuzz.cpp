// read_site_table on one text as fort.3.
//
// Checks: a normal return has NSITE at most 62, has read one line per site after
// the count line and has changed no element past NSITE; a checked stop is
// "too many sites" or "error in fort.3" with its one console line; a fatal error
// names unit 3 and fort.3. The same text with CR LF line ends gives the same.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "records/site_table.h"
#include "records/stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr double kMark = -7.25;

struct Table {
  std::int32_t NSITE = -99;
  std::unique_ptr<velmo::SiteArray> SLON = std::make_unique<velmo::SiteArray>();
  std::unique_ptr<velmo::SiteArray> SLAT = std::make_unique<velmo::SiteArray>();
  std::unique_ptr<velmo::SiteArray> SDEP = std::make_unique<velmo::SiteArray>();
  int status = -1;  // -1 after a normal return
  std::string message;
  std::size_t lines = 0;

  explicit Table(const std::string& text) {
    using namespace velmo;
    SLON->fill(kMark);
    SLAT->fill(kMark);
    SDEP->fill(kMark);
    fuzz::reset_console();
    Stream s(3, "fort.3");
    s.attach_text(text);
    try {
      read_site_table(s, NSITE, *SLON, *SLAT, *SDEP);
    } catch (const RunStop& stop) {
      status = stop.status;
      message = stop.message;
      if (stop.status == 0) {
        fuzz::check_stop_line(stop);
      } else {
        fuzz::check_fatal(stop, 3, "fort.3");
      }
    }
    lines = s.line_number();
  }
  bool same(const Table& o) const {
    return NSITE == o.NSITE && status == o.status && message == o.message && lines == o.lines &&
           std::memcmp(SLON->data(), o.SLON->data(), sizeof(velmo::SiteArray)) == 0 &&
           std::memcmp(SLAT->data(), o.SLAT->data(), sizeof(velmo::SiteArray)) == 0 &&
           std::memcmp(SDEP->data(), o.SDEP->data(), sizeof(velmo::SiteArray)) == 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo::fuzz;
  const std::string text = input_text(data, size);
  const Table t(text);
  if (t.status == -1) {
    FUZZ_CHECK(t.NSITE <= velmo::kMaxSite);
    const auto n = static_cast<std::size_t>(std::max(t.NSITE, 0));
    FUZZ_CHECK(t.lines == 1 + n);
    for (std::size_t i = n; i < velmo::kMaxSite; ++i) {
      FUZZ_CHECK((*t.SLON)[i] == kMark && (*t.SLAT)[i] == kMark && (*t.SDEP)[i] == kMark);
    }
  } else if (t.status == 0) {
    FUZZ_CHECK(t.message == "too many sites" || t.message == "error in fort.3");
    if (t.message == "too many sites") {
      FUZZ_CHECK(t.NSITE > velmo::kMaxSite && t.lines == 1);
    } else {
      FUZZ_CHECK(t.NSITE >= 1 && t.NSITE <= velmo::kMaxSite &&
                 t.lines < 1 + static_cast<std::size_t>(t.NSITE));
    }
  }
  FUZZ_CHECK(t.same(Table(with_crlf(text))));
  return 0;
}
