/*
 * Turns the options into a complete source model. build_source_model copies them into the model
 * and works on that copy: plain values are checked first, then come the fault's width, its length,
 * the moment, the recipe's values, the asperities, the hypocentre and the sampled areas, each step
 * using the results before it. Defaults found on the way are written back into the copied options,
 * so that the model can be written out and built again. Input that cannot be used ends in a
 * UsageError naming an option, while doubtful sizes and clipped values become warnings kept in the
 * model.
 */
#include "source_model/source_model.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <numeric>

#include "scenario/fixed_columns.h"
#include "source/thousandths.h"
#include "source_model/rupture_jitter.h"

namespace velmo {

namespace {

constexpr double kMinMw = 5.0, kMaxMw = 8.5;

// Holds a reference, not a copy: it is made on the model's own options, so the helpers see the
// defaults resolved so far. refuse does not return, so the code after a check may rely on the
// condition it tested. A place that starts with "--" is reported as one on the command line.
struct Checker {
  const SourceModelOptions& o;
  [[noreturn]] void refuse(const std::string& name, const std::string& what) const {
    const std::string where = o.where(name);
    throw UsageError(where, what, where.rfind("--", 0) == 0);
  }
  void positive(const std::string& name, double v) const {
    // The negated comparison also refuses NaN, which a test for v <= 0 would let through. The
    // range checks below are written the same way.
    if (!(v > 0.0)) refuse(name, "must be positive (got " + shortest_real(v) + ")");
  }
};

std::string text(double v) {
  return shortest_real(v);
}

std::string short_ratio(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string mw_text(double mw) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", mw);
  return buf;
}

void check_plain_values(const Checker& c) {
  const SourceModelOptions& o = c.o;
  if (!(o.origin[1] >= -90.0 && o.origin[1] <= 90.0)) {
    c.refuse("origin", "latitude must be from -90 to 90 (got " + text(o.origin[1]) + ")");
  }
  // Zero is excluded because place_fault divides by the sine of the dip.
  if (!(o.dip > 0.0 && o.dip <= 90.0)) {
    c.refuse("dip", "must be above 0 and at most 90 degrees (got " + text(o.dip) + ")");
  }
  if (o.length) {
    c.positive("length", *o.length);
    // A positive length such as 0.0001 km can still come to no whole grid step, which would leave
    // a fault without area.
    if (to_thousandths(*o.length) < 1) c.refuse("length", "must be at least 0.001 km");
  }
  if (o.width) c.positive("width", *o.width);
  c.positive("density", o.density);
  c.positive("shear_velocity", o.shear_velocity);
  c.positive("q0", o.q0);
  c.positive("element_size", o.element_size);
  if (to_thousandths(o.element_size) < 1) c.refuse("element_size", "must be at least 0.001 km");
  if (o.top_depth && !(*o.top_depth >= 0.0)) {
    c.refuse("top_depth", "must not be negative (got " + text(*o.top_depth) + ")");
  }
  if (o.mw && o.moment) c.refuse("mw", "give either --mw or --moment, not both");
  if (o.moment) c.positive("moment", *o.moment);
  // With neither magnitude nor moment given, the lower bound stands in and passes.
  // build_source_model checks the range again once it has a moment from the fault's area.
  const double mw = o.mw ? *o.mw : o.moment ? mw_from_moment(*o.moment) : kMinMw;
  if (!(mw >= kMinMw && mw <= kMaxMw)) {
    c.refuse(o.mw ? "mw" : "moment", "Mw " + mw_text(mw) + " is outside 5 to 8.5");
  }
}

// The fault's depth and width: from --width or from the seismogenic layer.
void place_fault(const Checker& c, SourceModel& m, std::optional<double> moment) {
  const SourceModelOptions& o = c.o;
  double top = 0.0;
  // A given upper edge wins over the top of the layer. It must then lie inside the layer, which is
  // checked below.
  if (o.top_depth) {
    top = *o.top_depth;
  } else if (o.seismogenic_depth) {
    top = (*o.seismogenic_depth)[0];
  } else {
    c.refuse("top_depth", "missing: the depth of the upper edge (or --seismogenic-depth)");
  }
  m.fault.top_depth = top;
  if (o.seismogenic_depth) {
    const Pair layer = *o.seismogenic_depth;
    if (!(layer[0] >= 0.0 && layer[1] > layer[0])) {
      c.refuse("seismogenic_depth", "expected TOP,BOTTOM with 0 ≤ TOP < BOTTOM (got " +
                                        text(layer[0]) + "," + text(layer[1]) + ")");
    }
    if (!(top >= layer[0] && top < layer[1])) {
      c.refuse("top_depth", text(top) + " km is outside the seismogenic layer " + text(layer[0]) +
                                "–" + text(layer[1]) + " km");
    }
    // The room left down dip from the upper edge: for a layer of 3 to 15 km, a top at 3 km and a
    // dip of 30°, 12 / 0.5 = 24 km.
    m.layer_width = (layer[1] - top) / std::sin(o.dip * std::numbers::pi / 180.0);
  }
  if (o.width) {
    if (o.seismogenic_depth && *o.width > m.layer_width) {
      c.refuse("width", text(*o.width) + " km is wider than the seismogenic layer allows: (" +
                            text((*o.seismogenic_depth)[1]) + " − " + text(top) + ")/sin " +
                            text(o.dip) + "° = " + thousandths_text(to_thousandths(m.layer_width)) +
                            " km");
    }
    m.fault.width = to_thousandths(*o.width);
  } else if (o.seismogenic_depth) {
    double w = m.layer_width;
    // With both moment and length known, the width is what the scaling area needs, cut off at the
    // layer. Without a length the fault fills the layer, and the length follows from the width
    // later.
    if (moment && o.length) w = std::min(w, scaling_area(*moment) / *o.length);
    // Rounded down so that the fault does not reach below the layer. The small addition keeps a
    // product such as 23999.9999999, a rounding error short of 24000, from losing a whole step.
    m.fault.width = static_cast<std::int64_t>(std::floor(w * 1000.0 + 1e-6));
  } else {
    c.refuse("width", "missing: the fault's width (or --seismogenic-depth)");
  }
  if (m.fault.width < 1) c.refuse("width", "must be at least 0.001 km");
}

// The asperities' count, shares and places, and their areas Sa_i.
void lay_out_asperities(const Checker& c, SourceModel& m, AsperityLayout& layout) {
  // Not const: the count and shares settled here go back into the model's options, from which they
  // are later written out.
  SourceModelOptions& o = m.options;
  // The count comes from the option, else from the number of shares, else from the magnitude: one
  // below Mw 7, two from there on. A given Mw is compared directly, because one of exactly 7 taken
  // through the moment and back could land just under the limit.
  const int n = o.asperities                         ? *o.asperities
                : !o.asperity_ratio.empty()          ? static_cast<int>(o.asperity_ratio.size())
                : (o.mw ? *o.mw : m.values.mw) < 7.0 ? 1
                                                     : 2;
  o.asperities = n;
  if (o.asperity_ratio.empty()) {
    o.asperity_ratio = n == 2 ? std::vector<double>{2.0, 1.0} : std::vector<double>(n, 1.0);
  } else if (static_cast<int>(o.asperity_ratio.size()) != n) {
    c.refuse("asperity_ratio", std::to_string(o.asperity_ratio.size()) + " shares for " +
                                   std::to_string(n) + " asperities");
  }
  const double total = std::accumulate(o.asperity_ratio.begin(), o.asperity_ratio.end(), 0.0);
  for (double share : o.asperity_ratio) {
    // Shares are relative, so their scale does not matter: 2:1 on an Sa of 90 km² gives 60 and 30
    // km², as 4:2 would.
    m.asperity_areas.push_back(m.values.asperity_area * share / total);
  }
  // Set before default_centres, which can learn the number of asperities only from the layout.
  layout.areas = m.asperity_areas;
  if (o.asperity_at.empty()) {
    default_centres(m.fault, layout);
    return;
  }
  if (static_cast<int>(o.asperity_at.size()) != n) {
    c.refuse("asperity_at", std::to_string(o.asperity_at.size()) + " places for " +
                                std::to_string(n) + " asperities");
  }
  for (const Pair& at : o.asperity_at) {
    // A centre on the fault's edge is accepted; asperity_rectangles moves the rectangle inside.
    if (!(at[0] >= 0.0 && at[0] <= from_thousandths(m.fault.length) && at[1] >= 0.0 &&
          at[1] <= from_thousandths(m.fault.width))) {
      c.refuse("asperity_at", text(at[0]) + "," + text(at[1]) + " km is not on the fault (" +
                                  thousandths_text(m.fault.length) + " by " +
                                  thousandths_text(m.fault.width) + " km)");
    }
    layout.centre_x.push_back(at[0]);
    layout.centre_y.push_back(at[1]);
  }
}

// The summation's terms per site: for each area, NL·NW·16384 for the fault and
// (NSUP − 1)·100·16384 for the superposition in time.
double summation_terms(const std::vector<FaultArea>& areas) {
  double terms = 0.0;
  for (const FaultArea& a : areas) {
    // For 4 by 3 elements and NSUP 5 this is 16384·(12 + 400), about 6.75 million terms. The
    // superposition part does not grow with the element count, so splitting an area into elements
    // repeats it for each one.
    terms += 16384.0 * (static_cast<double>(a.elements_along_strike * a.elements_along_dip) +
                        100.0 * static_cast<double>(a.superposition - 1));
  }
  return terms;
}

// The fault's area against the magnitude's S(M0): a warning outside 0.7–1.4, a refusal
// outside 0.5–2 unless --keep-size, each naming the length S(M0) gives at this width.
void check_size(const Checker& c, SourceModel& m) {
  const SourceParameters& v = m.values;
  const double ratio = v.area / v.scaling_area;
  if (ratio >= 0.7 && ratio <= 1.4) return;
  const double width = from_thousandths(m.fault.width);
  const std::string what =
      "the fault's area " + thousandths_text(to_thousandths(v.area)) + " km² is " +
      short_ratio(ratio) + " times S(M0) = " + thousandths_text(to_thousandths(v.scaling_area)) +
      " km² of Mw " + mw_text(v.mw) + " (at the width " + thousandths_text(m.fault.width) +
      " km, S(M0) gives a length of " + thousandths_text(to_thousandths(v.scaling_area / width)) +
      " km)";
  // keep_size only turns the refusal into a warning. Against an S(M0) of 1000 km², a fault of 600
  // km² gives a warning and one of 400 km² is refused unless keep_size is set.
  if ((ratio < 0.5 || ratio > 2.0) && !c.o.keep_size) {
    c.refuse(c.o.length ? "length" : "width",
             what + "; give that length, leave --length out, or give --keep-size");
  }
  m.warnings.push_back(what);
}

}  // namespace

SourceModel build_source_model(const SourceModelOptions& options) {
  SourceModel m;
  m.options = options;
  // Recorded now because width and length are filled in the model's options further down, after
  // which a given value could not be told from a derived one.
  m.width_given = options.width.has_value();
  m.length_given = options.length.has_value();
  const Checker c{m.options};
  check_plain_values(c);
  const SourceModelOptions& o = m.options;
  std::optional<double> moment = o.mw ? std::optional(moment_from_mw(*o.mw)) : o.moment;
  m.fault.longitude = o.origin[0];
  m.fault.latitude = o.origin[1];
  m.fault.strike = o.strike;
  m.fault.dip = o.dip;
  place_fault(c, m, moment);
  // The width is at least one grid step here, so the division is sound. An S(M0) of 300 km² on a
  // width of 15 km gives 20 km; the lower limit of 1 keeps a length that rounds to nothing at one
  // step.
  m.fault.length = o.length ? to_thousandths(*o.length)
                            : std::max<std::int64_t>(
                                  1, to_thousandths(scaling_area(*moment) /
                                                    from_thousandths(m.fault.width)));
  // Taken from the lengths on the grid, so that the values match the fault as it is written.
  const double area = from_thousandths(m.fault.length) * from_thousandths(m.fault.width);
  if (!moment) {
    m.moment_from_area = true;
    moment = moment_from_area(area);
    const double mw = mw_from_moment(*moment);
    if (!(mw >= kMinMw && mw <= kMaxMw)) {
      c.refuse(o.width ? "width" : "length",
               "the fault's area " + thousandths_text(to_thousandths(area)) + " km² gives Mw " +
                   mw_text(mw) + ", outside 5 to 8.5 (give --mw or --moment)");
    }
  }
  m.values = characterize(*moment, area, o.density, o.shear_velocity);
  // Skipped when the moment came from the area, since the two then agree by construction.
  if (!m.moment_from_area) check_size(c, m);
  if (m.values.asperity_area_fallback) {
    m.warnings.push_back("Sa from the short-period level (" +
                         thousandths_text(to_thousandths(m.values.asperity_area_from_level)) +
                         " km²) is outside 0.1–0.4 S; Sa = " +
                         thousandths_text(to_thousandths(m.values.asperity_area)) +
                         " km², the nearer bound, is used");
  }
  if (m.values.asperity_moment_clipped) {
    m.warnings.push_back("the asperities' moment μ·Da·Sa is above 0.8 M0; 0.8 M0 is used");
  }
  AsperityLayout layout;
  lay_out_asperities(c, m, layout);
  std::vector<Rectangle> asperities;
  try {
    asperities = asperity_rectangles(m.fault, layout);
  } catch (const std::invalid_argument& e) {
    // Names the option the user can change: the places if they were given, else the count.
    c.refuse(o.asperity_at.empty() ? "asperities" : "asperity_at", e.what());
  }
  // Only default places are filled in; given ones stay as asked even if the rectangle was moved.
  // Doubling before the halving keeps the half step of an odd side: x = 0 with a length of 0.005
  // km has its centre at 0.0025 km.
  if (o.asperity_at.empty()) {
    for (const Rectangle& r : asperities) {
      m.options.asperity_at.push_back(
          {from_thousandths(2 * r.x + r.length) / 2.0, from_thousandths(2 * r.y + r.width) / 2.0});
    }
  }
  std::int64_t hx = 0, hy = 0;
  if (o.hypocentre) {
    const Pair h = *o.hypocentre;
    hx = to_thousandths(h[0]);
    hy = to_thousandths(h[1]);
    if (!(hx >= 0 && hx <= m.fault.length && hy >= 0 && hy <= m.fault.width)) {
      c.refuse("hypocentre", text(h[0]) + "," + text(h[1]) + " km is not on the fault (" +
                                 thousandths_text(m.fault.length) + " by " +
                                 thousandths_text(m.fault.width) + " km)");
    }
  } else {
    // The default is the middle of the lower edge of the largest asperity. Sizes are compared by
    // the relation's areas, and the first one wins a tie.
    std::size_t largest = 0;
    for (std::size_t i = 1; i < asperities.size(); ++i) {
      if (m.asperity_areas[i] > m.asperity_areas[largest]) largest = i;
    }
    const Rectangle& r = asperities[largest];
    hx = r.x + r.length / 2;
    hy = r.y + r.width;
  }
  // Written back only now, because the checks above still use the presence of width and length to
  // choose which option to name. The values are those on the grid, so a rebuild starts from the
  // same fault.
  m.options.hypocentre = Pair{from_thousandths(hx), from_thousandths(hy)};
  m.options.width = from_thousandths(m.fault.width);
  m.options.length = from_thousandths(m.fault.length);
  m.options.top_depth = m.fault.top_depth;
  m.options.element_size = from_thousandths(to_thousandths(o.element_size));
  m.levels = recipe_levels(m.values, m.asperity_areas, from_thousandths(m.fault.width),
                           o.shear_velocity);
  AreaSampling sampling;
  sampling.shear_velocity = o.shear_velocity;
  sampling.asperity_levels = m.levels.asperities;
  sampling.background_level = m.levels.background;
  sampling.element_size = to_thousandths(o.element_size);
  sampling.recipe_rise_time = o.rise_time == "recipe";
  m.areas = fault_areas(
      m.fault, asperities,
      {asperity_moments(m.values.asperity_moment, m.asperity_areas), m.values.background_moment},
      m.values.rupture_velocity, sampling, hx, hy);
  // Comes after fault_areas because it needs the element counts and start times found there. The
  // cost is taken before the areas are replaced: one area of 4 by 3 elements with NSUP 5 goes from
  // 412 to 12·401 = 4812 units of 16384 terms, 11.7 times the work.
  if (o.rupture_jitter) {
    const std::size_t before = m.areas.size();
    const double cost_before = summation_terms(m.areas);
    m.areas = jittered_areas(m.fault, m.areas, static_cast<std::uint64_t>(*o.rupture_jitter));
    const double cost_after = summation_terms(m.areas);
    char note[256];
    std::snprintf(note, sizeof note,
                  "rupture jitter (seed %lld): %zu areas of one element in place of %zu; the "
                  "run's work per site %.3g million terms in place of %.3g (%.1f times)",
                  static_cast<long long>(*o.rupture_jitter), m.areas.size(), before,
                  cost_after / 1e6, cost_before / 1e6, cost_after / cost_before);
    m.jitter_note = note;
  }
  // Computed from the final areas, so with jitter it is the sum over the single elements.
  m.level_made = fault_level_made(m.areas, o.shear_velocity);
  return m;
}

}  // namespace velmo
