/*
 * Reads a count and then one line per site into the caller's arrays, ending the run on a bad
 * table.
 */
#include "records/site_table.h"

#include "core/stop.h"
#include "records/fields.h"

namespace velmo {

void read_site_table(Stream& unit3, std::int32_t& NSITE, SiteArray& SLON, SiteArray& SLAT,
                     SiteArray& SDEP) {
  static const Layout kCount("(16I5)");
  static const Layout kSite("(10F8.3)");
  read_fields(unit3, kCount, {item(NSITE)});
  // The loop indexes arrays of kMaxSite elements unchecked, so this test must come first; a zero
  // or negative count reads no site lines.
  if (NSITE > kMaxSite) stop_run("too many sites");
  for (std::int32_t i = 0; i < NSITE; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (read_fields(unit3, kSite, {item(SLON[k]), item(SLAT[k]), item(SDEP[k])}, kReturnEof) ==
        ReadOutcome::EndOfFile) {
      stop_run("error in fort.3");
    }
  }
}

}  // namespace velmo
