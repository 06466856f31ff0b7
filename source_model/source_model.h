// A characterized source model of one fault: the options checked, the relations'
// values and the areas on the fault (source_relations.h, fault_areas.h).
//
// Conventions as in those headers: M0 in N·m, km, km², deg; positions on the fault
// (x along strike, y down dip) in km.
#pragma once

#include <string>
#include <vector>

#include "source_model/fault_areas.h"
#include "source_model/source_model_options.h"
#include "source_model/source_relations.h"

namespace velmo {

struct SourceModel {
  SourceModelOptions options;  // with every default resolved (asperities, shares, places)
  FaultPlane fault;
  bool moment_from_area = false;  // no magnitude given: M0 from S = L·W
  bool width_given = false;       // --width, not from the seismogenic layer
  bool length_given = false;      // --length, not S(M0)/W
  double layer_width = 0;         // (BOTTOM − top)/sin δ, km; 0 without a layer
  SourceParameters values;
  std::vector<double> asperity_areas;  // Sa_i of the relation, km²
  AreaLevels levels;                   // the levels the areas are to make, N·m/s²
  std::vector<FaultArea> areas;        // the asperities, then the background
  double level_made = 0;               // the areas' levels made, summed incoherently
  std::string jitter_note;             // with --rupture-jitter: its seed and cost
  std::vector<std::string> warnings;   // also notes of the table
};

// Checks the options and builds the model; throws UsageError naming the option.
SourceModel build_source_model(const SourceModelOptions& options);

}  // namespace velmo
