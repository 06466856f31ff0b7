// The texts that the report's CSV files, figures and page share: numbers and times as
// the page shows them, periods, damping in percent, the names of records and sites.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "report/site_analysis.h"

namespace velmo {

// A value for a table cell: about four significant digits, "–" when undefined.
std::string format_value(double v);
// A longitude or latitude as given (the shortest text that reads back to it), "–" when
// undefined.
std::string coordinate_text(double degrees);
// A time to the resolution of the sampling (2 decimals at 0.01 s), "–" when undefined.
std::string format_time(double t, double dt);
std::string period_text(double t);             // "0.1", "3"
std::string percent_text(double damping);      // 0.05 → "5"
std::string site_title(const SiteSummary& s);  // the record's title, else "(no title)"
// A synthetic record's name: its site, then its component where the site has two
// ("SITE01 h1").
std::string record_label(const std::string& site, const std::string& component);
std::string two_digits(int n);
// "N", or "N+M" for the two records of a pair starting at record N.
std::string site_label(int first, int count);
// The periods of `periods` that a record of n samples dt apart does not resolve.
std::vector<double> unresolved(std::span<const double> periods, double dt, std::size_t n);

}  // namespace velmo
