// The scenario's keys, known values and value checks.
#include "scenario/scenario_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gmpe/models.h"
#include "scenario/fixed_columns.h"
#include "source/fault_metrics.h"
#include "tool/names.h"
#include "tool/utf8_text.h"
#include "tool/tool_error.h"

namespace velmo {

// A row is the key, a second name, the unit and the check, then three member pointers of which one
// is set, then the lowest and highest value. Here the first pointer is set, into MediumValues. The
// rows of q0 and q_exponent stop early, so the rest takes RealKey's defaults.
const std::vector<RealKey> kMediumKeys = {
    {"density", "RHO", "g/cm³", Check::Positive, &MediumValues::density, nullptr, nullptr,
     kLowestDensity, kHighestDensity},
    {"shear_velocity", "BETA", "km/s", Check::Positive, &MediumValues::shear_velocity, nullptr,
     nullptr, kLowestVelocity, kHighestVelocity},
    {"q0", "Q0", "—", Check::Positive, &MediumValues::q0},
    {"q_exponent", "QN", "—", Check::Finite, &MediumValues::q_exponent},
};

// The second pointer is set for a real number of AreaValues, the third for the three counts. The
// lowest value 0.0 of moment does not admit zero: its Check::Positive refuses that first.
const std::vector<RealKey> kAreaKeys = {
    {"start_longitude", "HLON", "deg", Check::Finite, nullptr, &AreaValues::start_longitude,
     nullptr, -kLargestLongitude, kLargestLongitude},
    {"start_latitude", "HLAT", "deg", Check::Finite, nullptr, &AreaValues::start_latitude,
     nullptr, -kLargestLatitude, kLargestLatitude},
    {"start_depth", "HDEP", "km", Check::Finite, nullptr, &AreaValues::start_depth, nullptr,
     -kLargestExtentKm, kLargestExtentKm},
    {"length", "FLEN", "km", Check::NonNegative, nullptr, &AreaValues::length, nullptr, 0.0,
     kLargestExtentKm},
    {"width", "FWID", "km", Check::NonNegative, nullptr, &AreaValues::width, nullptr, 0.0,
     kLargestExtentKm},
    {"start_along_strike", "HX", "km", Check::Finite, nullptr, &AreaValues::start_along_strike,
     nullptr, -kLargestExtentKm, kLargestExtentKm},
    {"start_up_dip", "HY", "km", Check::Finite, nullptr, &AreaValues::start_up_dip, nullptr,
     -kLargestExtentKm, kLargestExtentKm},
    {"strike", "STRIKE", "deg", Check::Finite, nullptr, &AreaValues::strike, nullptr,
     -kLargestAngle, kLargestAngle},
    {"dip", "DIP", "deg", Check::Finite, nullptr, &AreaValues::dip, nullptr, -kLargestAngle,
     kLargestAngle},
    {"moment", "M0", "dyne·cm", Check::Positive, nullptr, &AreaValues::moment, nullptr, 0.0,
     kLargestMomentDyneCm},
    {"rupture_velocity", "VR", "km/s", Check::Positive, nullptr, &AreaValues::rupture_velocity,
     nullptr, kLowestVelocity, kHighestVelocity},
    {"rise_time", "TAU", "s", Check::Finite, nullptr, &AreaValues::rise_time, nullptr,
     -kLargestTimeS, kLargestTimeS},
    {"start_time", "TSHIFT", "s", Check::Finite, nullptr, &AreaValues::start_time, nullptr,
     -kLargestTimeS, kLargestTimeS},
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



// A key that is neither moment_nm nor mw comes back unchanged, so a value under "moment" must
// already be in dyne·cm. One N·m is 1e7 dyne·cm: moment_nm = 1e18 gives 1e25. A magnitude takes
// two steps, through N·m. The result is not range-checked here.
double area_moment_dyne_cm(const std::string& key, double value) {
  if (key == "moment_nm") return dyne_cm_from_newton_metre(value);
  if (key == "mw") return dyne_cm_from_newton_metre(moment_of_magnitude(value));
  return value;
}

std::string ScenarioProblem::text() const {
  // A problem of the command line (file ""): the option, then what.
  std::string t = file.empty() ? "" : file + ":" + std::to_string(line) + ": ";
  if (!key.empty()) t += key + ": ";
  return t + what;
}

namespace {

// Names users give a key under the field's other words: the key meant, where known.
std::string synonym_of(const std::string& name, const std::vector<std::string>& known) {
  // The comparison is exact, so each spelling in use needs an entry of its own.
  static const std::pair<const char*, const char*> kSynonyms[] = {
      {"magnitude", "mw"}, {"mag", "mw"}, {"Mw", "mw"}, {"MW", "mw"}, {"m0", "moment"},
      {"M0", "moment"},    {"vs", "shear_velocity"},    {"rho", "density"}};
  // A synonym counts only if its key is in `known`: "rho" yields "density" among the medium's
  // keys, but nothing among the area's, where the caller falls back to spelling distance.
  for (const auto& [word, key] : kSynonyms)
    if (name == word && std::find(known.begin(), known.end(), key) != known.end()) return key;
  return {};
}

}  // namespace

// A synonym wins over spelling; otherwise the candidate with the fewest one-byte insertions,
// deletions and substitutions is taken: "with" is 1 away from "width". Something is returned
// however far off it is, and the empty string only when `known` is empty.
std::string nearest_key(const std::string& name, const std::vector<std::string>& known) {
  if (std::string key = synonym_of(name, known); !key.empty()) return key;
  std::string best;
  std::size_t best_d = SIZE_MAX;
  for (const std::string& k : known) {
    // One row of the edit-distance table is enough: after step i, row[j] is the distance from the
    // first i bytes of name to the first j of k. It starts at i = 0, where j bytes have to be
    // inserted.
    std::vector<std::size_t> row(k.size() + 1);
    for (std::size_t j = 0; j <= k.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= name.size(); ++i) {
      // The value up and to the left, held here because row[0] is overwritten next.
      std::size_t diag = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= k.size(); ++j) {
        // The previous row's value at j is saved before it is replaced; it is the diagonal of
        // column j + 1.
        const std::size_t up = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (name[i - 1] == k[j - 1] ? 0 : 1)});
        diag = up;
      }
    }
    // Strictly less, so of equally near candidates the first in `known` is kept.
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

// The order matters: a NaN would pass the comparison with lowest and highest, so it is refused
// first. The sign comes before the range, so a density of -1 is told "must be positive" and one of
// 200 gets the range. Both bounds are allowed values.
std::string range_problem(double v, Check check, double lowest, double highest,
                          const char* unit) {
  if (!std::isfinite(v)) return "must be a finite number (got " + number_text(v) + ")";
  if (check == Check::Positive && !(v > 0.0))
    return "must be positive (got " + number_text(v) + ")";
  if (check == Check::NonNegative && !(v >= 0.0)) {
    return "must not be negative (got " + number_text(v) + ")";
  }
  if (v < lowest || v > highest) {
    // The key tables write "—" for a number without a unit; it is kept out of the message.
    const std::string u = unit && *unit && std::string(unit) != "—" ? std::string(" ") + unit : "";
    return "must be from " + number_text(lowest) + " to " + number_text(highest) + u +
           " (got " + number_text(v) + ")";
  }
  return {};
}

std::vector<std::string> names_of(const std::vector<RealKey>& keys) {
  std::vector<std::string> v;
  for (const RealKey& k : keys) v.push_back(k.key);
  return v;
}

// A record's title: what the record's 80-column title line holds, a byte a column (a
// character of UTF-8 takes 1 to 4 of them).
std::string record_title_problem(const std::string& title) {
  if (title.size() <= 80) return "";
  // The limit counts bytes: 41 two-byte letters make 82 and are refused, with both numbers in the
  // message.
  const std::size_t characters = utf8_characters(title);
  return "longer than the 80 columns of a record's title line: " + std::to_string(title.size()) +
         " bytes" +
         (characters == title.size() ? ""
                                     : " (" + std::to_string(characters) +
                                           " characters; a column holds one byte)");
}

std::string known_value_problem(const std::string& what, const std::string& value,
                                const std::vector<std::string>& known) {
  if (std::find(known.begin(), known.end(), value) != known.end()) return "";
  return "unknown " + what + " " + quoted_value(value) + "; did you mean \"" +
         nearest_key(value, known) + "\"?";
}

// Both ends pass; NaN and the infinities do not.
std::string rake_problem(double v) {
  if (std::isfinite(v) && v >= -180.0 && v <= 180.0) return "";
  return "expected a rake from -180 to 180 deg, got " + number_text(v);
}

// Zero is refused. Infinity is above 0, so it takes the finite test to stop it.
std::string vs30_problem(double v) {
  if (std::isfinite(v) && v > 0.0) return "";
  return "expected a Vs30 above 0 m/s, got " + number_text(v);
}

// gmpe::model_named decides, while the message spells the three names out, so a change of the
// models needs a change of this text too.
std::string gmpe_model_problem(const std::string& name) {
  if (gmpe::model_named(name)) return "";
  return "unknown model \"" + name + "\"; the models are \"bssa14\", \"zhao2006\" and \"sm99\"";
}

}  // namespace scenario_detail
}  // namespace velmo
