// The hypocentre of a source-model scenario moved: every area's rupture start point
// and start time recomputed as velmo source-model computes them, from the fault of
// its [source_model] table.
//
// Conventions. A position on the fault is (x, y) in thousandths of km: x along strike
// from the fault's first corner, y down dip from its upper edge (source_model's). The
// fault is [source_model]'s origin (LON, LAT of the upper edge's first corner), top
// depth, strike, dip, length and width. An area's rectangle on the fault is found from
// its start point (placed in the fault's frame, to_fault_frame) and its HX, HY, length
// and width. Its new start point is its point nearest the hypocentre, placed through
// the fault's frame (move_start_point) with HX and HY measured back from its edges; its
// start time the distance in the plane from the hypocentre's placed point over the
// area's rupture velocity.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "batch/scenario_text.h"

namespace velmo {

struct SourceModelFault {
  double longitude = 0, latitude = 0, top_depth = 0, strike = 0, dip = 0;
  std::int64_t length = 0, width = 0;  // thousandths of km
  const toml::node* hypocentre = nullptr;  // [source_model] hypocentre, rewritten
};

// The fault of the scenario's [source_model] table; throws ToolError naming what is
// missing when the scenario has none (it was not written by velmo source-model).
SourceModelFault source_model_fault(const ScenarioText& scenario);

// The hypocentre at the centre of cell `point` (rows down dip, the cells of a row along
// strike) of an nx × ny grid over the fault, in thousandths.
std::pair<std::int64_t, std::int64_t> hypocentre_of_cell(const SourceModelFault& f, int nx,
                                                         int ny, int point);

// Moves the hypocentre to (hx, hy): rewrites every area's start point and start time
// and [source_model]'s hypocentre in `text`, a copy of `base` (whose nodes locate the
// edits; `f` is base's); the values written are appended to `values` (column, text).
// Throws ToolError when an area's keys are missing.
void move_hypocentre(const ScenarioText& base, ScenarioText& text, const SourceModelFault& f,
                     std::int64_t hx, std::int64_t hy,
                     std::vector<std::pair<std::string, std::string>>& values);

}  // namespace velmo
