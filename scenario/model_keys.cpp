// The scenario's keys for the comparison with ground-motion models: `rake` (of the
// scenario or of an area), a site's `vs30` and [output] gmpe.
#include <toml++/toml.h>

#include <algorithm>

#include "scenario/scenario_keys.h"
#include "scenario/scenario_reader.h"

namespace velmo::scenario_detail {

// Reads a finite number and puts it to `why_not`, which returns "" for a value it accepts and
// otherwise the text of the problem. An empty result covers both a value that was not read and one
// refused here, so callers cannot tell the two apart from it.
std::optional<double> Reader::checked_real(const toml::table& t, int table_line,
                                           const std::string& prefix, const std::string& key,
                                           std::string (*why_not)(double)) {
  const std::optional<double> v = real(t, table_line, prefix, key, Check::Finite, false);
  if (!v) return std::nullopt;
  if (const std::string why = why_not(*v); !why.empty()) {
    problem(line_of(*t.get(key)), prefix + key, why);
    return std::nullopt;
  }
  return v;
}

// Collects the accepted names in the order given. A bad entry is reported at its own line and
// skipped, so one reading reports the problems of all entries.
void Reader::read_output_gmpe(const toml::table& output) {
  const toml::node* n = output.get("gmpe");
  if (!n) return;
  const toml::array* a = n->as_array();
  if (!a) {
    problem(line_of(*n), "output.gmpe", "expected an array of model names, got " + type_name(*n));
    return;
  }
  for (const toml::node& e : *a) {
    const auto* str = e.as_string();
    if (!str) {
      problem(line_of(e), "output.gmpe", "expected a string, got " + type_name(e));
      continue;
    }
    const std::string name = str->get();
    if (const std::string why = gmpe_model_problem(name); !why.empty()) {
      // Duplicates are sought among the names already accepted: a valid name given twice is kept
      // once and its second place reported, while an unknown name is reported as unknown both
      // times.
      problem(line_of(e), "output.gmpe", why);
    } else if (std::find(s_.output.gmpe.begin(), s_.output.gmpe.end(), name) !=
               s_.output.gmpe.end()) {
      problem(line_of(e), "output.gmpe", "\"" + name + "\" is given twice");
    } else {
      s_.output.gmpe.push_back(name);
    }
  }
}

}  // namespace velmo::scenario_detail
