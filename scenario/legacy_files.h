// The scenario as the console program's files: the parameter file, fort.3 (site
// table), fort.4 (per-site lines), fort.1 and fort.2 (one record per site), and the
// two answers of the console dialogue.
//
// Every value is written so that the program's field reader reads back the same
// double (fixed_columns.h). The records of fort.1 and fort.2 are what the synthesis
// reads; the medium, the areas, the site coordinates and fort.4's values go to it
// exactly as given, so one of them that does not fit its columns only means that the
// legacy files cannot reproduce the run: `not_fitting` then names the first such
// value and `fits` is false. A run of more records than the console program takes
// (kSiteLimit) has no legacy files: `not_fitting` says so and the texts are empty.
#pragma once

#include <string>

#include "scenario/scenario.h"
#include "scenario/scenario_inputs.h"

namespace velmo {

struct LegacyFiles {
  std::string parameter_file;  // medium line, then three lines per area
  std::string fort1, fort2, fort3, fort4;
  bool fits = true;
  std::string not_fitting;  // e.g. "area[1].rupture_velocity = 2.8123456 (VR, F8.3)"
};

inline constexpr const char* kLegacyParameterFile = "scenario.par";
inline constexpr const char* kLegacyOutputFile = "records.dat";
inline constexpr const char* kLegacyAnswers = "answers.txt";

LegacyFiles legacy_files(const Scenario& scenario, const ScenarioInputs& inputs);

}  // namespace velmo
