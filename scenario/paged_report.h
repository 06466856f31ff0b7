// The report of a run of more records than one page shows (more than kSiteLimit): an
// overview and a page per group of sites (at most 25 records), so that no page grows
// with the run.
//
// DIR/report/index.html, the overview: the run's title, PGA against distance of every
// site (run.json's values) and a table of the pages with their sites. DIR/report/
// sites-NNNN-MMMM/: velmo-report's report of the records of sites NNNN to MMMM (numbered
// from 1 in the run), each on the records of those sites alone (copied out of
// records.dat into a file named after them for the time of the report, then removed),
// so that what a page holds and what making it costs do not grow with the run. Within
// a page the records are numbered from 1; the overview gives each page's first record
// in records.dat.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <vector>

#include "tool/run_json.h"

namespace velmo {

inline constexpr std::size_t kRecordsPerPage = 25;  // about 2.5 MB of page

// Pages of whole sites, at most `records_per_page` records each. `record_ends`: the byte
// offset in DIR/records.dat where each record ends (records.dat's order). Sets run.json's
// report part; returns 0, or velmo-report's status (2: a file could not be written) when
// a page failed (and `err` told why). `final_dir`: the run's directory as it will be
// once in place, which the pages name (never DIR, a temporary).
int paged_report(const std::filesystem::path& dir, const std::filesystem::path& final_dir,
                  const std::vector<long>& record_ends, RunJson& j, std::ostream& err,
                  std::size_t records_per_page = kRecordsPerPage);

}  // namespace velmo
