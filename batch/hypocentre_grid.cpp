/*
 * Moves the hypocentre of a source-model scenario by editing its text. source_model_fault() reads
 * the fault's geometry, hypocentre_of_cell() turns a grid cell into a position in thousandths of
 * km, and move_hypocentre() takes both and rewrites the areas. Positions stay integers between
 * steps and become doubles only for the geometry calls. The parsed base scenario supplies the old
 * values and locates the edits, which go to a separate text.
 */
#include "batch/hypocentre_grid.h"

#include <algorithm>
#include <cmath>

#include "source/coord.h"
#include "source/start_point.h"
#include "source/thousandths.h"
#include "tool/number_text.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

std::string where(const ScenarioText& s, const toml::node& n) {
  return s.file() + ":" + std::to_string(n.source().begin.line);
}

// Reads a required number; toml++ converts here, so an integer such as 10 is accepted as well. A
// missing key is reported at the table's line, a wrong type at the value's own.
double number(const ScenarioText& s, const toml::table& t, const std::string& table,
              const char* key) {
  const toml::node* n = t.get(key);
  if (!n) throw ToolError(where(s, t) + ": " + table + ": " + key + " missing");
  if (auto v = n->value<double>()) return *v;
  throw ToolError(where(s, *n) + ": " + table + ": " + key + ": a number was expected");
}

// The reference point is the upper edge's first corner, with 0 along strike and the full width up
// dip; callers therefore pass W minus a down-dip position.
AreaPlacement fault_placement(const SourceModelFault& f) {
  return {f.longitude, f.latitude, f.top_depth, 0.0, from_thousandths(f.width), f.strike, f.dip};
}

}  // namespace

SourceModelFault source_model_fault(const ScenarioText& s) {
  const toml::table* t = s.table()["source_model"].as_table();
  if (!t) {
    throw ToolError("--hypocentre-grid: " + s.file() +
                    " has no [source_model] table (it is for a scenario of velmo source-model)");
  }
  SourceModelFault f;
  const toml::array* origin = (*t)["origin"].as_array();
  if (!origin || origin->size() != 2 || !(*origin)[0].value<double>() ||
      !(*origin)[1].value<double>()) {
    throw ToolError(where(s, *t) + ": source_model: origin: [LON, LAT] was expected");
  }
  f.longitude = *(*origin)[0].value<double>();
  f.latitude = *(*origin)[1].value<double>();
  f.top_depth = number(s, *t, "source_model", "top_depth");
  f.strike = number(s, *t, "source_model", "strike");
  f.dip = number(s, *t, "source_model", "dip");
  f.length = to_thousandths(number(s, *t, "source_model", "length"));
  f.width = to_thousandths(number(s, *t, "source_model", "width"));
  // Null when the key is absent, and move_hypocentre() then leaves it out. The node belongs to the
  // scenario's table, so the scenario must outlive the returned fault.
  f.hypocentre = t->get("hypocentre");
  return f;
}

std::pair<std::int64_t, std::int64_t> hypocentre_of_cell(const SourceModelFault& f, int nx,
                                                         int ny, int point) {
  const std::int64_t i = point % nx, j = point / nx;
  // Multiplying before dividing keeps the centre exact to the last thousandth, which is truncated.
  // With length 40000, width 20000, nx 4, ny 2 and point 5, i and j are 1, giving (3 * 40000 / 8,
  // 3 * 20000 / 4) = (15000, 15000).
  return {(2 * i + 1) * f.length / (2 * nx), (2 * j + 1) * f.width / (2 * ny)};
}

void move_hypocentre(const ScenarioText& base, ScenarioText& text, const SourceModelFault& f,
                     std::int64_t hx, std::int64_t hy,
                     std::vector<std::pair<std::string, std::string>>& values) {
  const AreaPlacement fault = fault_placement(f);
  const double W = from_thousandths(f.width);
  const StartPoint hypocentre = move_start_point(fault, from_thousandths(hx), W - from_thousandths(hy));
  const toml::array* areas = base.table()["area"].as_array();
  if (!areas) throw ToolError(base.file() + ": no [[area]]");
  int number_of_area = 0;
  // An exception part way leaves the earlier areas already changed in text and values.
  for (const toml::node& node : *areas) {
    ++number_of_area;
    const toml::table& a = *node.as_table();
    const std::string name = "area[" + std::to_string(number_of_area) + "]";
    auto get = [&](const char* key) { return number(base, a, name, key); };
    // The area's rectangle on the fault, from its start point and HX, HY.
    double xf = 0, yf = 0, zf = 0;
    to_fault_frame(f.longitude, f.latitude, f.top_depth, f.strike, f.dip, get("start_longitude"),
                   get("start_latitude"), get("start_depth"), xf, yf, zf);
    const std::int64_t length = to_thousandths(get("length")), width = to_thousandths(get("width"));
    const std::int64_t x0 = to_thousandths(xf) - to_thousandths(get("start_along_strike"));
    // y runs down dip but start_up_dip is measured up from the area's lower edge, so adding it to
    // the start point's y gives that lower edge; y0 is the upper one.
    const std::int64_t y1 = to_thousandths(-yf) + to_thousandths(get("start_up_dip"));
    const std::int64_t y0 = y1 - width;
    // Clamping gives the nearest point of the rectangle: with x0 = 10000, length 8000 and hx =
    // 20000, px is 18000. A hypocentre inside the area is kept as it is, and the start time is
    // then 0.
    const std::int64_t px = std::clamp(hx, x0, x0 + length), py = std::clamp(hy, y0, y1);
    const StartPoint placed = move_start_point(fault, from_thousandths(px), W - from_thousandths(py));
    // Both ends of the distance come from move_start_point(), not from hx and hy. Points 3 km
    // apart at a rupture velocity of 2.5 give 1.2.
    const double start_time =
        std::hypot(from_thousandths(placed.along_strike - hypocentre.along_strike),
                   from_thousandths(placed.up_dip - hypocentre.up_dip)) /
        get("rupture_velocity");
    const std::pair<const char*, std::int64_t> keys[] = {
        {"start_longitude", placed.longitude},
        {"start_latitude", placed.latitude},
        {"start_depth", placed.depth},
        {"start_along_strike", placed.along_strike - x0},
        {"start_up_dip", placed.up_dip - (f.width - y1)}};
    const std::string column = "area" + std::to_string(number_of_area) + "_";
    for (const auto& [key, value] : keys) {
      // The five keys were all read through get() above, so none of these nodes is null;
      // start_time was not, hence its own check below.
      text.replace_value(*a.get(key), thousandths_text(value));
      values.emplace_back(column + key, thousandths_text(value));
    }
    const toml::node* t0 = a.get("start_time");
    if (!t0) throw ToolError(where(base, a) + ": " + name + ": start_time missing");
    text.replace_value(*t0, shortest_text(start_time));
    values.emplace_back(column + "start_time", shortest_text(start_time));
  }
  if (f.hypocentre) {
    text.replace_value(*f.hypocentre, "[" + shortest_text(from_thousandths(hx)) + ", " +
                                          shortest_text(from_thousandths(hy)) + "]");
  }
}

}  // namespace velmo
