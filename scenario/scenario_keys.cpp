// The scenario's keys, known values and value checks.
#include "scenario/scenario_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "scenario/fixed_columns.h"
#include "tool/names.h"

namespace velmo {

const std::vector<RealKey> kMediumKeys = {
    {"density", "RHO", "g/cm³", Check::Positive, &MediumValues::density},
    {"shear_velocity", "BETA", "km/s", Check::Positive, &MediumValues::shear_velocity},
    {"q0", "Q0", "—", Check::Positive, &MediumValues::q0},
    {"q_exponent", "QN", "—", Check::Finite, &MediumValues::q_exponent},
};

const std::vector<RealKey> kAreaKeys = {
    {"start_longitude", "HLON", "deg", Check::Finite, nullptr, &AreaValues::start_longitude},
    {"start_latitude", "HLAT", "deg", Check::Finite, nullptr, &AreaValues::start_latitude},
    {"start_depth", "HDEP", "km", Check::Finite, nullptr, &AreaValues::start_depth},
    {"length", "FLEN", "km", Check::NonNegative, nullptr, &AreaValues::length},
    {"width", "FWID", "km", Check::NonNegative, nullptr, &AreaValues::width},
    {"start_along_strike", "HX", "km", Check::Finite, nullptr, &AreaValues::start_along_strike},
    {"start_up_dip", "HY", "km", Check::Finite, nullptr, &AreaValues::start_up_dip},
    {"strike", "STRIKE", "deg", Check::Finite, nullptr, &AreaValues::strike},
    {"dip", "DIP", "deg", Check::Finite, nullptr, &AreaValues::dip},
    {"moment", "M0", "dyne·cm", Check::Finite, nullptr, &AreaValues::moment},
    {"rupture_velocity", "VR", "km/s", Check::Positive, nullptr, &AreaValues::rupture_velocity},
    {"rise_time", "TAU", "s", Check::Finite, nullptr, &AreaValues::rise_time},
    {"start_time", "TSHIFT", "s", Check::Finite, nullptr, &AreaValues::start_time},
    {"elements_along_strike", "NL", "—", Check::Count, nullptr, nullptr,
     &AreaValues::elements_along_strike},
    {"elements_along_dip", "NW", "—", Check::Count, nullptr, nullptr,
     &AreaValues::elements_along_dip},
    {"superposition", "NSUP", "—", Check::Count, nullptr, nullptr, &AreaValues::superposition},
};

// A scenario's [output] formats: records.dat itself and the export formats.
const std::vector<std::string> kOutputFormats = [] {
  std::vector<std::string> f = {"velmo"};
  f.insert(f.end(), kExportFormats.begin(), kExportFormats.end());
  return f;
}();
// A record's format: "auto" or one of the readers'.
const std::vector<std::string> kRecordFormats = [] {
  std::vector<std::string> f = {"auto"};
  f.insert(f.end(), kReadFormats.begin(), kReadFormats.end());
  return f;
}();
// A record's units: the named ones, or counts with an inventory.
const std::vector<std::string> kRecordUnits = [] {
  std::vector<std::string> u(kUnitNames.begin(), kUnitNames.end());
  u.push_back("counts");
  return u;
}();



std::string ScenarioProblem::text() const {
  std::string t = file + ":" + std::to_string(line) + ": ";
  if (!key.empty()) t += key + ": ";
  return t + what;
}

std::string nearest_key(const std::string& name, const std::vector<std::string>& known) {
  std::string best;
  std::size_t best_d = SIZE_MAX;
  for (const std::string& k : known) {
    std::vector<std::size_t> row(k.size() + 1);
    for (std::size_t j = 0; j <= k.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= name.size(); ++i) {
      std::size_t diag = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= k.size(); ++j) {
        const std::size_t up = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (name[i - 1] == k[j - 1] ? 0 : 1)});
        diag = up;
      }
    }
    if (row[k.size()] < best_d) {
      best_d = row[k.size()];
      best = k;
    }
  }
  return best;
}

namespace scenario_detail {

std::string number_text(double v) {
  return shortest_real(v);
}

std::string range_problem(double v, Check check) {
  if (!std::isfinite(v)) return "must be a finite number (got " + number_text(v) + ")";
  if (check == Check::Positive && !(v > 0.0))
    return "must be positive (got " + number_text(v) + ")";
  if (check == Check::NonNegative && !(v >= 0.0)) {
    return "must not be negative (got " + number_text(v) + ")";
  }
  return {};
}

std::vector<std::string> names_of(const std::vector<RealKey>& keys) {
  std::vector<std::string> v;
  for (const RealKey& k : keys) v.push_back(k.key);
  return v;
}

// A record's title: what the record's 80-column title line holds.
std::string record_title_problem(const std::string& title) {
  return title.size() > 80 ? "longer than 80 characters" : "";
}

std::string known_value_problem(const std::string& what, const std::string& value,
                                const std::vector<std::string>& known) {
  if (std::find(known.begin(), known.end(), value) != known.end()) return "";
  return "unknown " + what + " \"" + value + "\"; did you mean \"" + nearest_key(value, known) +
         "\"?";
}

}  // namespace scenario_detail
}  // namespace velmo
