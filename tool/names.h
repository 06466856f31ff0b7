// The names the tools give formats and units, each list once.
//
// Record formats: what import-records reads (--format), what export-records and a
// scenario's [output] formats write. Units: the acceleration units a record may
// be given in (--units, a scenario's record_units), with their factors to cm/s²
// (formats/units.h).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velmo {

// Readable formats, in the order `auto` tries them.
inline constexpr std::array<std::string_view, 17> kReadFormats = {
    "sac",   "mseed", "knet", "cosmos", "geonet", "usc", "renadic", "csmip", "smc",
    "cwa",   "afad",  "unam", "bhrc",   "at2",    "esm", "velmo",   "columns"};
// Written formats (export-records --format); a scenario's [output] formats are
// "velmo" (records.dat itself) and these.
inline constexpr std::array<std::string_view, 4> kExportFormats = {"sac", "mseed", "at2", "csv"};
// Acceleration units by name ("counts" besides needs a sensitivity).
inline constexpr std::array<std::string_view, 4> kUnitNames = {"g", "m/s2", "cm/s2", "gal"};

// "a, b, c" of a list, and whether `name` is in it.
template <std::size_t N>
std::string name_list(const std::array<std::string_view, N>& names) {
  std::string out;
  for (std::string_view n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}
template <std::size_t N>
bool is_named(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

}  // namespace velmo
