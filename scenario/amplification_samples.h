// The distinct amplification factors of a run, sampled for run.json and the report's
// figures (tool/run_json.h's RunAmplification): each spectrum record (fort.1 text) is
// read back, its factor taken at the grid frequencies nearest to 0.1 Hz × 2^(i/24)
// (each once) up to the grid's last, and records of the same title and samples share
// one entry.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tool/run_json.h"

namespace velmo {

class AmplificationSamples {
 public:
  // The entry of the record `text` (its index from 0), or -1 when it does not read.
  int add(const std::string& text);
  const std::vector<RunAmplification>& entries() const { return entries_; }

 private:
  std::vector<RunAmplification> entries_;
  std::map<std::string, int> index_;
  std::map<std::pair<std::size_t, std::size_t>, int> seen_;  // (hash, size) of a text read
};

}  // namespace velmo
