// What a batch studied, for the head of its summary page: the scenario's title and Mw
// (from the finished runs' run.json), what was varied and how many runs finished.
//
// What was varied comes from `velmo vary`'s variations.csv beside the batch's scenarios
// (each column but `file`, its least and largest value over the batch's rows); where
// there is none, from the finished runs' run.json (Mw and the hypocentre, where they
// differ). Degrees, km, km/s and s as the columns are.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/summarize.h"

namespace velmo {

struct StudyDescription {
  std::string title;                        // the scenario's title, "" when none
  std::optional<double> mw_low, mw_high;    // over the finished runs
  std::vector<std::string> varied;          // "rupture velocity 2.6 to 3 km/s"
  std::string varied_from;                  // the variations.csv read, "" for run.json
  std::size_t runs = 0, finished = 0;
  std::map<std::string, std::size_t> arithmetic;  // finished runs by run.json's arithmetic
};

// Reads OUT/.batch/scenarios.txt, the variations.csv beside its scenarios and the
// run.json of every finished run; what cannot be read is left out (the summary's own
// reading refuses a run.json that velmo run did not write).
StudyDescription describe_study(const std::filesystem::path& out, const std::vector<RunEntry>& runs);

}  // namespace velmo
