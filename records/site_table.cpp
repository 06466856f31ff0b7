#include "records/site_table.h"

#include "records/fields.h"
#include "records/stop.h"

namespace velmo {

void SITE(Stream& unit3, std::int32_t& NSITE, SiteArray& SLON, SiteArray& SLAT, SiteArray& SDEP) {
  static const Layout kCount("(16I5)");
  static const Layout kSite("(10F8.3)");
  READ_FIELDS(unit3, kCount, {item(NSITE)});
  if (NSITE > kMaxSite) STOP_RUN("too many sites");
  for (std::int32_t i = 0; i < NSITE; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (READ_FIELDS(unit3, kSite, {item(SLON[k]), item(SLAT[k]), item(SDEP[k])}, kReturnEof) ==
        ReadOutcome::EndOfFile) {
      STOP_RUN("error in fort.3");
    }
  }
}

}  // namespace velmo
