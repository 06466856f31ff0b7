/*
 * Cuts a fault plane into asperity rectangles and the background left around them, then gives
 * these areas their moment, element grid, impulse count, rise time and rupture start. Lengths are
 * integer thousandths of a km, so shared edges meet exactly; x runs along strike and y runs down
 * dip from the top edge. In fault_areas the asperities come first and the background after them.
 * Both searches for counts aim at a wanted level through sampling_ratio, and level_made computes
 * the level that the chosen counts give. Start points go through start_area_at, which turns y into
 * the up-dip distance move_start_point expects.
 */
#include "source_model/fault_areas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "source/thousandths.h"
#include "source_model/source_relations.h"

namespace velmo {

namespace {

std::string km_text(std::int64_t k) {
  return thousandths_text(k) + " km";
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool overlap(const Rectangle& a, const Rectangle& b) {
  return a.x < b.x + b.length && b.x < a.x + a.length && a.y < b.y + b.width && b.y < a.y + a.width;
}

// Gives the lower edge, in thousandths, of a side centred at `centre` km. A centre of 5.0 with a
// side of 3001 gives 3499.5, which rounds away from zero to 3500.
std::int64_t corner(double centre, std::int64_t side) {
  return std::llround(centre * 1000.0 - static_cast<double>(side) / 2.0);
}

// Rounds the division up, so the elements come out no larger than asked: 10000 at size 3000 gives
// 4 elements of 2500. The size must be at least 1.
std::int64_t elements(std::int64_t extent, std::int64_t element_size) {
  return (extent + element_size - 1) / element_size;
}

// The summation's corner-frequency constant, a single-precision 0.66 widened.
constexpr double kCornerConstant = static_cast<double>(0.66f);
constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

// √(NL·NW)/NSUP that makes `level` of an area of moment M0 and area S (km²): the level
// made is M0·(2π·0.66β)²·√(NL·NW)/(NSUP·S).
double sampling_ratio(double level, double moment, double area, double beta) {
  // The moment per impulse falls as 1/(NL·NW·NSUP) while the squared corner frequency grows as
  // NL·NW/S. With the incoherent factor √(NL·NW) the ratio √(NL·NW)/NSUP is what remains, so the
  // two searches can work on it alone.
  const double c = kTwoPi * kCornerConstant * beta;
  return level * area / (moment * c * c);
}

// Within this relative error of the level the element size asked for decides.
constexpr double kLevelTolerance = 0.01;

struct Counts {
  std::int64_t nl = 1, nw = 1, nsup = 1;
};

// NL, NW, NSUP of one rectangle whose √(NL·NW)/NSUP is `ratio` within the tolerance,
// its elements as near `size` and as square as that allows; the nearest ratio when none
// is within it.
Counts asperity_counts(const Rectangle& r, double ratio, std::int64_t size) {
  const double L = from_thousandths(r.length), W = from_thousandths(r.width);
  const double e = from_thousandths(size);
  Counts best;
  double best_err = 1e300, best_shape = 1e300;
  // Lets elements shrink down dip to about half the size asked: a width of 6 km at size 2 km
  // allows NW up to 7.
  const std::int64_t most_nw = std::max<std::int64_t>(1, std::llround(2.0 * W / e) + 1);
  for (std::int64_t nsup = 1; nsup <= 200; ++nsup) {
    const double n = ratio * ratio * static_cast<double>(nsup * nsup);
    for (std::int64_t nw = 1; nw <= most_nw; ++nw) {
      const std::int64_t mid = std::llround(n / static_cast<double>(nw));
      // The neighbours of the rounded value are tried too, because the error is measured in
      // logarithms. For a target of 1.45, rounding gives 1, but 2 is the closer ratio.
      for (std::int64_t nl = std::max<std::int64_t>(1, mid - 1); nl <= mid + 1; ++nl) {
        const double made = std::sqrt(static_cast<double>(nl * nw)) / static_cast<double>(nsup);
        const double err = std::fabs(std::log(made / ratio));
        const double l = L / static_cast<double>(nl), w = W / static_cast<double>(nw);
        // Logarithms make twice and half the size equally bad. Elements of 4 by 1 km at size 2 km
        // have the right mean size but still score 0.5·ln 4 ≈ 0.69 for not being square.
        const double shape = std::fabs(std::log(std::sqrt(l * w) / e)) +
                             0.5 * std::fabs(std::log(l / w));
        const bool within = err <= kLevelTolerance, best_within = best_err <= kLevelTolerance;
        // Until a candidate falls within the tolerance the smallest error wins; after that shape
        // decides, and a candidate outside it can no longer win. Ties keep the earlier find, hence
        // the smaller NSUP.
        const bool better = within ? (!best_within || shape < best_shape) : err < best_err;
        if (better) {
          best = {nl, nw, nsup};
          best_err = err;
          best_shape = shape;
        }
      }
    }
  }
  return best;
}

// The element size (thousandths) and NSUP the background's rectangles share: √(Σ NL·NW)
// /NSUP is `ratio` within the tolerance, the size as near `size` as that allows.
std::pair<std::int64_t, std::int64_t> background_counts(const std::vector<Rectangle>& rects,
                                                        double ratio, std::int64_t size) {
  std::int64_t best_size = size, best_nsup = 1;
  double best_err = 1e300, best_shape = 1e300;
  // Steps through element sizes from half to twice the one asked, one thousandth at a time.
  for (std::int64_t e = std::max<std::int64_t>(1, size / 2); e <= 2 * size; ++e) {
    std::int64_t n = 0;
    // The count must use the same rounding up as fault_areas applies later, or the level judged
    // here would not be that of the grids built.
    for (const Rectangle& r : rects) n += elements(r.length, e) * elements(r.width, e);
    const double root = std::sqrt(static_cast<double>(n));
    const std::int64_t mid = std::max<std::int64_t>(1, std::llround(root / ratio));
    for (std::int64_t nsup = std::max<std::int64_t>(1, mid - 1); nsup <= mid + 1; ++nsup) {
      const double err = std::fabs(std::log(root / static_cast<double>(nsup) / ratio));
      const double shape = std::fabs(std::log(static_cast<double>(e) / static_cast<double>(size)));
      const bool within = err <= kLevelTolerance, best_within = best_err <= kLevelTolerance;
      const bool better = within ? (!best_within || shape < best_shape) : err < best_err;
      if (better) {
        best_size = e;
        best_nsup = nsup;
        best_err = err;
        best_shape = shape;
      }
    }
  }
  return {best_size, best_nsup};
}

}  // namespace

std::vector<Rectangle> asperity_rectangles(const FaultPlane& fault, const AsperityLayout& layout) {
  std::vector<Rectangle> out;
  for (std::size_t i = 0; i < layout.areas.size(); ++i) {
    const std::string name = "asperity " + std::to_string(i + 1);
    Rectangle r;
    // Square where the fault is wide enough, otherwise cut to its width and lengthened to keep the
    // area: 150 km² on a fault 10 km wide becomes 15 by 10 km.
    r.width = std::max<std::int64_t>(
        1, std::min(to_thousandths(std::sqrt(layout.areas[i])), fault.width));
    r.length = to_thousandths(layout.areas[i] / from_thousandths(r.width));
    // Must come before the clamp below, whose upper bound fault.length − r.length would otherwise
    // be negative.
    if (r.length > fault.length) {
      throw std::invalid_argument(name + " (" + thousandths_text(to_thousandths(layout.areas[i])) +
                                  " km²) is " + km_text(r.length) + " long at the fault's width " +
                                  km_text(fault.width) + ", longer than the fault's " +
                                  km_text(fault.length));
    }
    // The corner nearest the centre asked, so that the centre of the rectangle drawn,
    // a whole number of half thousandths, gives the same rectangle again.
    r.x =
        std::clamp(corner(layout.centre_x[i], r.length), std::int64_t{0}, fault.length - r.length);
    r.y = std::clamp(corner(layout.centre_y[i], r.width), std::int64_t{0}, fault.width - r.width);
    // Checked on the final corners, since clamping to the fault can push together asperities whose
    // requested centres were further apart.
    for (std::size_t j = 0; j < out.size(); ++j) {
      if (overlap(out[j], r)) {
        throw std::invalid_argument("asperities " + std::to_string(j + 1) + " and " +
                                    std::to_string(i + 1) + " overlap (" + km_text(out[j].length) +
                                    " and " + km_text(r.length) + " long on a fault of " +
                                    km_text(fault.length) + " by " + km_text(fault.width) +
                                    "); give fewer or place them apart with --asperity-at");
      }
    }
    out.push_back(r);
  }
  return out;
}

// Replaces any centres already in the layout, so the areas must be filled in first. Two asperities
// on a 40 km fault are centred at 10 and 30 km, a third of the width below the top edge.
void default_centres(const FaultPlane& fault, AsperityLayout& layout) {
  const std::size_t n = layout.areas.size();
  layout.centre_x.clear();
  layout.centre_y.clear();
  for (std::size_t i = 0; i < n; ++i) {
    layout.centre_x.push_back(from_thousandths(fault.length) *
                              (2.0 * static_cast<double>(i) + 1.0) /
                              (2.0 * static_cast<double>(n)));
    layout.centre_y.push_back(from_thousandths(fault.width) / 3.0);
  }
}

// Cuts the fault into strips at every asperity edge and keeps the gaps in each strip. An asperity
// at x 10–20, y 5–15 on a 40 by 20 km fault leaves four rectangles: a full strip on either side,
// one piece above and one below.
std::vector<Rectangle> background_rectangles(const FaultPlane& fault,
                                             const std::vector<Rectangle>& asperities) {
  std::vector<std::int64_t> edges = {0, fault.length};
  for (const Rectangle& a : asperities) {
    edges.push_back(a.x);
    edges.push_back(a.x + a.length);
  }
  std::sort(edges.begin(), edges.end());
  // Asperities that share an edge position, or touch the fault's end, would otherwise give strips
  // of zero length.
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<Rectangle> out;
  for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
    const std::int64_t x0 = edges[k], x1 = edges[k + 1];
    std::vector<std::pair<std::int64_t, std::int64_t>> taken;  // y intervals of the strip
    for (const Rectangle& a : asperities) {
      // An asperity meeting a strip spans its whole length, because its own edges are among the
      // cuts; the y interval is therefore enough.
      if (a.x < x1 && x0 < a.x + a.length) taken.emplace_back(a.y, a.y + a.width);
    }
    std::sort(taken.begin(), taken.end());
    std::int64_t y = 0;
    // An empty interval at the bottom edge closes the strip, so the gap below the last asperity,
    // or the whole strip if it has none, is emitted by the same loop.
    taken.emplace_back(fault.width, fault.width);
    for (const auto& [top, bottom] : taken) {
      if (top > y) out.push_back({x0, y, x1 - x0, top - y});
      y = std::max(y, bottom);
    }
  }
  return out;
}

// Works forward from the stored counts, so it shows the level reached after rounding to whole
// numbers, which may differ from the target in `level`.
double level_made(const FaultArea& a, double shear_velocity) {
  const double nl = static_cast<double>(a.elements_along_strike);
  const double nw = static_cast<double>(a.elements_along_dip);
  const double em0 = ((a.moment / nl) / nw) / static_cast<double>(a.superposition);
  const double element_area =
      ((from_thousandths(a.rectangle.length) * from_thousandths(a.rectangle.width)) / nl) / nw;
  const double fc = (shear_velocity * kCornerConstant) / std::sqrt(element_area);
  const double w = kTwoPi * fc;
  return em0 * (w * w) * std::sqrt(nl * nw);
}

// Areas add incoherently, as the root of the sum of squares: levels 3 and 4 make 5.
double fault_level_made(const std::vector<FaultArea>& areas, double shear_velocity) {
  double sum = 0.0;
  for (const FaultArea& a : areas) {
    const double l = level_made(a, shear_velocity);
    sum += l * l;
  }
  return std::sqrt(sum);
}

// Describes the whole fault as an area starting at the top corner where x and y are 0, so its
// up-dip distance is the full width. Other points are reached from it with move_start_point.
AreaPlacement fault_placement(const FaultPlane& fault) {
  AreaPlacement p;
  p.longitude = fault.longitude;
  p.latitude = fault.latitude;
  p.depth = fault.top_depth;
  p.along_strike = 0.0;
  p.up_dip = from_thousandths(fault.width);
  p.strike = fault.strike;
  p.dip = fault.dip;
  return p;
}

std::vector<FaultArea> fault_areas(const FaultPlane& fault,
                                   const std::vector<Rectangle>& asperities,
                                   const AreaMoments& moments, double rupture_velocity,
                                   const AreaSampling& sampling, std::int64_t hx,
                                   std::int64_t hy) {
  const std::vector<Rectangle> background = background_rectangles(fault, asperities);
  std::int64_t background_area = 0;
  for (const Rectangle& r : background) background_area += r.area();
  std::vector<FaultArea> areas;
  auto add = [&](std::string name, bool asperity, const Rectangle& r, double moment) {
    FaultArea a;
    a.name = std::move(name);
    a.asperity = asperity;
    a.rectangle = r;
    a.moment = moment;
    areas.push_back(a);
  };
  const double beta = sampling.shear_velocity;
  for (std::size_t i = 0; i < asperities.size(); ++i) {
    add("asperity " + std::to_string(i + 1), true, asperities[i], moments.asperities[i]);
    // This reference holds until the next `add`, which may reallocate the vector.
    FaultArea& a = areas.back();
    a.level = sampling.asperity_levels[i];
    const Counts n = asperity_counts(
        a.rectangle,
        sampling_ratio(a.level, a.moment, static_cast<double>(a.rectangle.area()) / 1.0e6, beta),
        sampling.element_size);
    a.elements_along_strike = n.nl;
    a.elements_along_dip = n.nw;
    a.superposition = n.nsup;
  }
  const auto [size, nsup] = background_counts(
      background,
      sampling_ratio(sampling.background_level, moments.background,
                     static_cast<double>(background_area) / 1.0e6, beta),
      sampling.element_size);
  for (std::size_t i = 0; i < background.size(); ++i) {
    const double share =
        static_cast<double>(background[i].area()) / static_cast<double>(background_area);
    add("background " + std::to_string(i + 1), false, background[i], moments.background * share);
    FaultArea& a = areas.back();
    a.elements_along_strike = elements(a.rectangle.length, size);
    a.elements_along_dip = elements(a.rectangle.width, size);
    a.superposition = nsup;
    // Its share of the background's level: the rectangles add up incoherently.
    a.level = sampling.background_level *
              std::sqrt(static_cast<double>(a.elements_along_strike * a.elements_along_dip));
  }
  // The total is known only once all the background grids exist, so the division waits for a
  // second pass. Grids of 12 and 4 elements get √0.75 and √0.25 of the level, whose squares sum to
  // the whole.
  std::int64_t background_elements = 0;
  for (const FaultArea& a : areas) {
    if (!a.asperity) background_elements += a.elements_along_strike * a.elements_along_dip;
  }
  for (FaultArea& a : areas) {
    if (!a.asperity) a.level /= std::sqrt(static_cast<double>(background_elements));
  }
  const StartPoint hypocentre = move_start_point(
      fault_placement(fault), from_thousandths(hx),
      from_thousandths(fault.width) - from_thousandths(hy));
  for (FaultArea& a : areas) {
    const Rectangle& r = a.rectangle;
    a.rupture_velocity = rupture_velocity;
    // With the recipe, an asperity uses its own width and a background piece the full fault width,
    // so cutting the background into strips does not alter its rise time.
    a.rise_time = sampling.recipe_rise_time
                      ? rise_time(from_thousandths(a.asperity ? r.width : fault.width),
                                  rupture_velocity)
                      : scaling_rise_time(a.moment);
    // Clamping gives the point of the rectangle nearest the hypocentre, or the hypocentre itself
    // if it lies inside.
    const StartPoint placed = start_area_at(fault, a, std::clamp(hx, r.x, r.x + r.length),
                                            std::clamp(hy, r.y, r.y + r.width));
    // Both points are measured from the fault's edges after rounding, so the time matches the
    // coordinates stored. A nearest point 6 km away at 2.5 km/s starts at 2.4 s.
    a.start_time = std::hypot(from_thousandths(placed.along_strike - hypocentre.along_strike),
                              from_thousandths(placed.up_dip - hypocentre.up_dip)) /
                   rupture_velocity;
  }
  return areas;
}

// Takes px along strike and py down from the fault's top edge. It sets the start fields but not
// start_time, so a caller that moves the start must set the time itself. The returned point keeps
// distances from the fault's edges, while `a.start` holds them from the rectangle's.
StartPoint start_area_at(const FaultPlane& fault, FaultArea& a, std::int64_t px,
                         std::int64_t py) {
  const Rectangle& r = a.rectangle;
  const double W = from_thousandths(fault.width);
  const StartPoint placed =
      move_start_point(fault_placement(fault), from_thousandths(px), W - from_thousandths(py));
  a.start_x = from_thousandths(placed.along_strike);
  a.start_y = W - from_thousandths(placed.up_dip);
  a.start = placed;
  a.start.along_strike = placed.along_strike - r.x;
  // Subtracts the height of the rectangle's lower edge above the fault's. On a 20 km width, a
  // rectangle from y 5 to 15 has its lower edge 5 km up, so a point 12 km up dip becomes 7.
  a.start.up_dip = placed.up_dip - (fault.width - (r.y + r.width));
  return placed;
}

}  // namespace velmo
