/*
 * Formats the scenario as fixed-width lines, one field after another, in the order of the key
 * tables. A Writer appends each field and notes in the shared LegacyFiles the first value that
 * does not fit. A misfit does not end the work: the remaining lines are still built, and the
 * caller learns of it from `fits`.
 */
#include "scenario/legacy_files.h"

#include "run/parameter_file.h"
#include "scenario/fixed_columns.h"
#include "tool/constants.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

class Writer {
 public:
  explicit Writer(LegacyFiles& files) : files_(files) {}

  // One F8.3 field of `line`.
  void real(std::string& line, double v, const std::string& key, const char* short_name) {
    if (auto text = fixed_real(v, 8, 3)) {
      line += *text;
      return;
    }
    // As many asterisks as the field is wide keep the fields after it in their columns. A velocity
    // of 2.8123456 ends here, since three decimals cannot give it back.
    line += "********";
    miss(key + " = " + shortest_real(v) + " (" + short_name + ", F8.3)");
  }
  void count(std::string& line, std::int64_t v, const std::string& key, const char* short_name) {
    if (auto text = fixed_int(v, 5)) {
      line += *text;
      return;
    }
    line += "*****";
    miss(key + " = " + std::to_string(v) + " (" + short_name + ", I5)");
  }

 private:
  // The text is stored only while `fits` is still true, so the order of these two lines makes the
  // first misfit the one that is named.
  void miss(const std::string& what) {
    if (files_.fits) files_.not_fitting = what;
    files_.fits = false;
  }
  LegacyFiles& files_;
};

}  // namespace

LegacyFiles legacy_files(const Scenario& s, const ScenarioInputs& inputs) {
  LegacyFiles f;
  if (inputs.records.size() > static_cast<std::size_t>(kSiteLimit)) {
    f.fits = false;
    f.not_fitting = "sites = " + std::to_string(inputs.records.size()) +
                    " records (sites × components; the console program takes at most " +
                    std::to_string(kSiteLimit) + ")";
    return f;
  }
  // The writer keeps a reference to `f`, so each misfit below lands directly in the result.
  Writer w(f);
  std::string line;
  for (const RealKey& k : kMediumKeys) {
    w.real(line, s.medium.*k.medium, std::string("medium.") + k.key, k.short_name);
  }
  f.parameter_file = line + "\n";
  for (std::size_t i = 0; i < s.areas.size(); ++i) {
    const AreaValues& a = s.areas[i];
    // Areas are numbered from 1 in messages: s.areas[0] is reported as "area[1].".
    const std::string prefix = "area[" + std::to_string(i + 1) + "].";
    std::string lines[3];
    for (std::size_t k = 0; k < kAreaKeys.size(); ++k) {
      const RealKey& key = kAreaKeys[k];
      // The three lines of an area grow side by side: area_line_of picks the line for each key,
      // and the order of kAreaKeys sets the order of fields within it.
      std::string& l = lines[area_line_of(k)];
      if (key.check == Check::Count) {
        w.count(l, a.*key.count, prefix + key.key, key.short_name);
      } else {
        w.real(l, a.*key.area, prefix + key.key, key.short_name);
      }
    }
    f.parameter_file += lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n";
  }

  std::string count;
  // Records are counted here, not sites: 3 sites of two components each give 6.
  w.count(count, static_cast<std::int64_t>(inputs.records.size()), "sites", "NSITE");
  f.fort3 = count + "\n";
  // One line of fort.3 and fort.4 per record: a site of two components is two sites
  // of the console program at the same place.
  for (const RecordInputs& in : inputs.records) {
    const SiteValues& site = s.sites[in.site];
    // A site without a key of its own is named by its quoted name in messages.
    const std::string key = site.key.empty() ? "site " + quoted_value(site.name) : site.key;
    std::string l;
    w.real(l, site.longitude, key + ".longitude", "SLON");
    w.real(l, site.latitude, key + ".latitude", "SLAT");
    w.real(l, 0.0, key, "SDEP");
    f.fort3 += l + "\n";
    std::string p;
    w.real(p, site.level_factor, key + ".level_factor", "SFAC");
    // With `nonlinear` off the three fields are written as zeros, whatever the scenario holds for
    // them, so unused values cannot cause a misfit.
    w.real(p, site.nonlinear ? site.onset : 0.0, key + ".nonlinear.onset", "TNL");
    w.real(p, site.nonlinear ? site.time_scale : 0.0, key + ".nonlinear.time_scale", "FRATIO");
    w.real(p, site.nonlinear ? site.damping : 0.0, key + ".nonlinear.damping", "DAMP");
    f.fort4 += p + "\n";
    // All four texts grow in the same pass, so the n-th entry of each belongs to the same record.
    f.fort1 += in.amplification_text;
    f.fort2 += in.record_text;
  }
  return f;
}

}  // namespace velmo
