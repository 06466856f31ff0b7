// velmo scenario-from-legacy: a scenario file from a set of legacy files (the
// parameter file and fort.1–fort.4 of one directory).
//
// The files are read with the console program's own readers, in its order (site
// table, surface check, the parameter file's areas with their checks, then per site
// its fort.4 line, fort.1 record and fort.2 record), so a damaged file gets the
// console program's diagnostic. The scenario refers to site i's records as record i
// of fort.1 and fort.2 ({ file, index }); every value is written with the shortest
// decimal text that reads back to the same double, so velmo run on the scenario
// feeds the synthesis the same values, and writes the same records, as the console
// program on the files.
#pragma once

#include <string>
#include <vector>

namespace velmo {

// The scenario's TOML text; throws RunStop with the console program's message.
// `scenario_dir` is where the scenario will be written (its paths are relative to it).
std::string scenario_from_legacy(const std::string& parameter_file, const std::string& dir,
                                 const std::string& scenario_dir);

int scenario_from_legacy_main(const std::vector<std::string>& args);

}  // namespace velmo
