/*
 * Draws one measure at the sites, with the fault outlines and the epicentre, as SVG text, and
 * holds the colour scale, the lattice search and the projection from kilometres to degrees. The
 * renderer first walks the sites, corners and epicentre for the extent and the range of positive
 * values, then looks for a lattice, and only then fixes the Frame, because the cell size widens
 * the margins. From there on the same Frame turns degrees into pixels for marks, outlines and
 * ticks, so they line up. The SVG is built in painting order: what is appended later lies on top.
 */
#include "report/measure_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <set>

#include "report/svg_plot.h"
#include "tool/number_text.h"

namespace velmo {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// One decimal is a tenth of a pixel, enough for drawing and short in the file. snprintf stops at
// 31 characters, so a huge value is cut rather than written past the buffer.
std::string px(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// Starts inside out, the low ends at +infinity and the high ends at -infinity, so the first point
// added sets all four. The others are initialised from lon0, which must therefore stay declared
// first. A NaN coordinate fails the comparisons in min and max and leaves the extent unchanged.
struct Extent {
  double lon0 = std::numeric_limits<double>::infinity(), lon1 = -lon0, lat0 = lon0, lat1 = -lon0;
  void add(const LonLat& p) {
    lon0 = std::min(lon0, p.lon), lon1 = std::max(lon1, p.lon);
    lat0 = std::min(lat0, p.lat), lat1 = std::max(lat1, p.lat);
  }
};

// From degrees to pixels: the plot area's corner, pixels a degree (x shrunk by cos φ).
struct Frame {
  double left, top, width, height, lon0, lat1, px_per_lat, px_per_lon;
  double x(double lon) const { return left + (lon - lon0) * px_per_lon; }
  // SVG rows grow downwards while latitude grows northwards, so the distance is taken from the
  // northern edge lat1.
  double y(double lat) const { return top + (lat1 - lat) * px_per_lat; }
  std::string at(const LonLat& p) const { return px(x(p.lon)) + "," + px(y(p.lat)); }
};

// The extent is taken by value: it is widened here without touching the caller's. cell_lon and
// cell_lat are 0 when the sites form no lattice.
Frame frame_of(const MeasureMap& map, Extent e, double cell_lon, double cell_lat) {
  // An infinite lon0 means that no point was added; one point at 0, 0 then keeps the arithmetic
  // below finite.
  if (!std::isfinite(e.lon0)) e.add({0.0, 0.0});
  const double mid = 0.5 * (e.lat0 + e.lat1);
  // Divides the margin below, so it is kept off zero near the poles; the floor of 0.05 takes over
  // at about 87° of latitude.
  const double shrink = std::max(std::cos(mid * kDeg), 0.05);
  // A margin of a twentieth of the larger side (and half a cell), at least 0.01°.
  const double side = std::max({(e.lon1 - e.lon0) * shrink, e.lat1 - e.lat0, 0.02});
  // A lone site has side 0.02, a twentieth of which is 0.001, so the 0.01° floor applies and the
  // area becomes 0.02° high. Neither side can be zero, which the division by w_deg relies on.
  const double margin = std::max(0.05 * side, 0.01);
  // The margin is in degrees of latitude; dividing by shrink turns it into degrees of longitude
  // that cover the same number of pixels. The half cell is there because a cell is centred on its
  // site and would otherwise be clipped at the edge.
  e.lon0 -= margin / shrink + 0.5 * cell_lon, e.lon1 += margin / shrink + 0.5 * cell_lon;
  e.lat0 -= margin + 0.5 * cell_lat, e.lat1 += margin + 0.5 * cell_lat;
  const double plot_width = map.width - 190.0;  // room for the ticks and the colour bar
  const double w_deg = (e.lon1 - e.lon0) * shrink, h_deg = e.lat1 - e.lat0;
  double scale = plot_width / w_deg;
  // With a width of 620 the plot has 430 px. An area 1° wide (after shrinking) and 2° high would
  // be 860 px tall at 430 px a degree, so the scale drops to 280 and the plot becomes 280 by 560
  // px.
  if (h_deg * scale > 560.0) scale = 560.0 / h_deg;  // a tall area: limit the height
  return {70.0, 40.0, w_deg * scale, h_deg * scale, e.lon0, e.lat1, scale, scale * shrink};
}

// Each channel is clamped before rounding, so it takes exactly two hex digits and the text with
// its terminator fills the 8 bytes. A channel of 0.5 gives 127.5, rounded to 128, "80".
std::string colour_hex(double r, double g, double b) {
  char buf[8];
  auto c = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c(r), c(g), c(b));
  return buf;
}

std::string ticks_svg(const Frame& f) {
  std::string s;
  // The Frame keeps only the western and northern edges; the other two are recovered from the
  // pixel size and the scale.
  const double lon1 = f.lon0 + f.width / f.px_per_lon, lat0 = f.lat1 - f.height / f.px_per_lat;
  for (const Tick& t : linear_ticks(f.lon0, lon1)) {
    // Ticks without a label or outside the frame are dropped, since this text is not clipped to
    // the plot area.
    if (t.label.empty() || t.value < f.lon0 || t.value > lon1) continue;
    const double x = f.x(t.value);
    s += "<line x1=\"" + px(x) + "\" y1=\"" + px(f.top + f.height) + "\" x2=\"" + px(x) + "\" y2=\"" +
         px(f.top + f.height + 5) + "\" stroke=\"#333\"/><text x=\"" + px(x) + "\" y=\"" +
         px(f.top + f.height + 18) + "\" text-anchor=\"middle\" font-size=\"11\">" + t.label +
         "°</text>\n";
  }
  for (const Tick& t : linear_ticks(lat0, f.lat1)) {
    if (t.label.empty() || t.value < lat0 || t.value > f.lat1) continue;
    const double y = f.y(t.value);
    s += "<line x1=\"" + px(f.left - 5) + "\" y1=\"" + px(y) + "\" x2=\"" + px(f.left) + "\" y2=\"" +
         px(y) + "\" stroke=\"#333\"/><text x=\"" + px(f.left - 8) + "\" y=\"" + px(y + 4) +
         "\" text-anchor=\"end\" font-size=\"11\">" + t.label + "°</text>\n";
  }
  s += "<text x=\"" + px(f.left + 0.5 * f.width) + "\" y=\"" + px(f.top + f.height + 34) +
       "\" text-anchor=\"middle\" font-size=\"12\">longitude (°E)</text>\n<text x=\"16\" y=\"" +
       px(f.top + 0.5 * f.height) + "\" text-anchor=\"middle\" font-size=\"12\" transform=\"rotate(-90 16 " +
       px(f.top + 0.5 * f.height) + ")\">latitude (°N)</text>\n";
  return s;
}

std::string colour_bar_svg(const MeasureMap& map, const Frame& f, double lo, double hi) {
  // The bar stands 30 px to the right of the plot and is at most 300 px tall, or as tall as a
  // lower plot.
  const double x = f.left + f.width + 30, top = f.top, height = std::min(f.height, 300.0);
  std::string s = "<g id=\"" + map.id + "-scale\">\n";
  constexpr int kSteps = 48;
  // The strips go from the bottom up, each in the colour of its middle: t is 0.5/48 for the first
  // and 47.5/48 for the last. The extra half pixel of height overlaps the strip below and hides
  // the seam between them.
  for (int i = 0; i < kSteps; ++i) {
    const double t = (i + 0.5) / kSteps;
    s += "<rect x=\"" + px(x) + "\" y=\"" + px(top + height * (1.0 - (i + 1.0) / kSteps)) +
         "\" width=\"16\" height=\"" + px(height / kSteps + 0.5) + "\" fill=\"" + scale_colour(t) +
         "\"/>\n";
  }
  s += "<rect x=\"" + px(x) + "\" y=\"" + px(top) + "\" width=\"16\" height=\"" + px(height) +
       "\" fill=\"none\" stroke=\"#333\"/>\n";
  for (const Tick& t : log_ticks(lo, hi)) {
    // The relative tolerance keeps a tick that stands exactly on an end of the scale but differs
    // by rounding; scale_position then clamps it onto the bar.
    if (t.value < lo * (1 - 1e-9) || t.value > hi * (1 + 1e-9)) continue;
    const double y = top + height * (1.0 - scale_position(t.value, lo, hi));
    s += "<line x1=\"" + px(x + 16) + "\" y1=\"" + px(y) + "\" x2=\"" + px(x + (t.label.empty() ? 19 : 22)) +
         "\" y2=\"" + px(y) + "\" stroke=\"#333\"/>";
    if (!t.label.empty())
      s += "<text x=\"" + px(x + 25) + "\" y=\"" + px(y + 4) + "\" font-size=\"11\">" + t.label + "</text>";
    s += "\n";
  }
  // The ends of the scale, with their values.
  s += "<text x=\"" + px(x) + "\" y=\"" + px(top + height + 16) + "\" font-size=\"11\">" +
       xml_escape(map.unit) + "</text>\n";
  s += "<text x=\"" + px(x) + "\" y=\"" + px(top + height + 30) + "\" font-size=\"10\" fill=\"#555\">" +
       "min " + xml_escape(shortest_text(std::round(lo * 1000) / 1000)) + "</text>\n";
  s += "<text x=\"" + px(x) + "\" y=\"" + px(top - 8) + "\" font-size=\"10\" fill=\"#555\">max " +
       xml_escape(shortest_text(std::round(hi * 1000) / 1000)) + "</text>\n";
  return s + "</g>\n";
}

std::string fault_svg(const MeasureMap& map, const Frame& f) {
  std::string s;
  for (const FaultOutline& a : map.fault) {
    std::string points;
    for (const LonLat& p : a.corners) points += f.at(p) + " ";
    s += "<polygon points=\"" + points + "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1.2\"/>\n";
    // The upper edge is drawn again over the outline, with a thicker stroke, to show which side is
    // the top.
    s += "<line x1=\"" + px(f.x(a.top_edge[0].lon)) + "\" y1=\"" + px(f.y(a.top_edge[0].lat)) +
         "\" x2=\"" + px(f.x(a.top_edge[1].lon)) + "\" y2=\"" + px(f.y(a.top_edge[1].lat)) +
         "\" stroke=\"#000\" stroke-width=\"3\"/>\n";
  }
  if (map.epicentre) {
    const double cx = f.x(map.epicentre->lon), cy = f.y(map.epicentre->lat);
    std::string star;
    // Ten corners, 36° apart, alternate between radius 9 and 3.8 and so make a five-pointed star.
    // The first stands at -90°, which is straight up because y grows downwards.
    for (int k = 0; k < 10; ++k) {
      const double r = k % 2 == 0 ? 9.0 : 3.8, a = (-90.0 + 36.0 * k) * kDeg;
      star += px(cx + r * std::cos(a)) + "," + px(cy + r * std::sin(a)) + " ";
    }
    s += "<polygon points=\"" + star + "\" fill=\"#d62728\" stroke=\"#000\" stroke-width=\"0.8\"><title>epicentre</title></polygon>\n";
  }
  return s;
}

}  // namespace

// Linear interpolation between the two neighbouring anchors. For t = 0.3, u is 1.2, so i = 1 and w
// = 0.2: a fifth of the way from the second anchor to the third, "#355f8b".
std::string scale_colour(double t) {
  // A sequential scale: dark blue, blue, teal, green, yellow.
  static const double kAnchors[][3] = {{0.267, 0.005, 0.329}, {0.230, 0.322, 0.546},
                                       {0.128, 0.567, 0.551}, {0.369, 0.789, 0.383},
                                       {0.993, 0.906, 0.144}};
  constexpr int kLast = 4;
  const double u = std::clamp(t, 0.0, 1.0) * kLast;
  // At t = 1, u is 4 and would select the last anchor with none after it; the limit gives i = 3
  // and w = 1, which is that last anchor exactly.
  const int i = std::min(static_cast<int>(u), kLast - 1);
  const double w = u - i;
  const double* a = kAnchors[i];
  const double* b = kAnchors[i + 1];
  return colour_hex(a[0] + w * (b[0] - a[0]), a[1] + w * (b[1] - a[1]), a[2] + w * (b[2] - a[2]));
}

// Both value and lo must be above 0 for the logarithms. On a scale from 2 to 200, the value 20
// lies at 0.5; values beyond an end are held at that end.
double scale_position(double value, double lo, double hi) {
  // Written as a negation so that a NaN limit also ends here, as does a scale of no length, which
  // would divide by log(1) = 0.
  if (!(hi > lo)) return 0.5;
  return std::clamp(std::log(value / lo) / std::log(hi / lo), 0.0, 1.0);
}

// Works in whole units of 1e-7 degree, so that equal coordinates compare equal and spacings can be
// counted. on_grid follows the order of `sites`, which lets the renderer use one index for both.
std::optional<GridCells> grid_cells(const std::vector<LonLat>& sites) {
  auto step_of = [&](double LonLat::*c) {
    std::set<long long> values;  // 1e-7 degrees
    for (const LonLat& p : sites) values.insert(std::llround(p.*c * 1e7));
    std::map<long long, int> counts;
    // Counts the gaps between neighbours in the sorted set: 10.00, 10.01, 10.02 and 10.05 give
    // 0.01 twice and 0.03 once, so the step is 0.01.
    for (auto it = values.begin(); it != values.end() && std::next(it) != values.end(); ++it)
      ++counts[*std::next(it) - *it];
    long long best = 0;
    int most = 0;
    // The map runs from the smallest gap up and only a larger count replaces the choice, so a tie
    // goes to the smaller step.
    for (const auto& [step, n] : counts)
      if (n > most) best = step, most = n;
    return static_cast<double>(best) * 1e-7;
  };
  GridCells g;
  g.dlon = step_of(&LonLat::lon);
  g.dlat = step_of(&LonLat::lat);
  // A step stays 0 when all sites share one longitude or one latitude, so a single row or column
  // of sites is no lattice.
  if (!(g.dlon > 0.0) || !(g.dlat > 0.0)) return std::nullopt;
  std::set<std::pair<long long, long long>> at;
  for (const LonLat& p : sites) at.insert({std::llround(p.lon * 1e7), std::llround(p.lat * 1e7)});
  const long long sx = std::llround(g.dlon * 1e7), sy = std::llround(g.dlat * 1e7);
  // Rounded coordinates can miss a step by one unit. Sites at 1/3° and 2/3° round to 3333333 and
  // 6666667; with a step of 3333333 the neighbour is sought at 6666666 and found one unit away.
  auto near = [&](long long x, long long y) {
    for (long long dx = -1; dx <= 1; ++dx)  // the rounding of each coordinate
      for (long long dy = -1; dy <= 1; ++dy)
        if (at.count({x + dx, y + dy})) return true;
    return false;
  };
  std::size_t count = 0;
  for (const LonLat& p : sites) {
    const long long x = std::llround(p.lon * 1e7), y = std::llround(p.lat * 1e7);
    const bool on = near(x + sx, y) || near(x - sx, y) || near(x, y + sy) || near(x, y - sy);
    g.on_grid.push_back(on);
    count += on;
  }
  if (count < 4) return std::nullopt;
  return g;
}

// The inverse of the orthographic projection: c is the angle at the sphere's centre between the
// origin and the point. From an origin on the equator, 100 km north gives asin(100/6365), about
// 0.9002° of latitude. The longitude is not wrapped at ±180°, so it runs on continuously from the
// origin's.
LonLat lon_lat_of(const LonLat& origin, double east_km, double north_km) {
  constexpr double kRadius = 6365.0;
  const double rho = std::hypot(east_km, north_km);
  // At the origin itself the formula for phi would be 0/0.
  if (rho == 0.0) return origin;
  // A point further out than the sphere's radius has no arcsine; the limit places it 90° from the
  // origin.
  const double c = std::asin(std::min(rho / kRadius, 1.0));
  const double phi0 = origin.lat * kDeg;
  const double phi = std::asin(std::cos(c) * std::sin(phi0) + north_km * std::sin(c) * std::cos(phi0) / rho);
  const double dlam = std::atan2(east_km * std::sin(c),
                                 rho * std::cos(c) * std::cos(phi0) - north_km * std::sin(c) * std::sin(phi0));
  return {origin.lon + dlam / kDeg, phi / kDeg};
}

std::string render_measure_map_svg(const MeasureMap& map, bool standalone) {
  Extent e;
  std::vector<LonLat> places;
  double lo = std::numeric_limits<double>::infinity(), hi = 0.0;
  for (const MapValue& s : map.sites) {
    e.add(s.at);
    places.push_back(s.at);
    // Only these values can stand on a logarithmic scale; the rest still widen the extent and are
    // drawn hollow.
    if (s.value > 0.0 && std::isfinite(s.value)) lo = std::min(lo, s.value), hi = std::max(hi, s.value);
  }
  for (const FaultOutline& a : map.fault)
    for (const LonLat& p : a.corners) e.add(p);
  if (map.epicentre) e.add(*map.epicentre);
  // Without any positive value lo is still infinite, so a range is made up for the bar. This comes
  // before the next test, which widens a single value: 25 gives 2.5 to 250 and lies in the middle
  // of the scale.
  if (!(hi > 0.0)) lo = 1.0, hi = 10.0;
  if (hi == lo) lo /= 10.0, hi *= 10.0;
  const std::optional<GridCells> cells = grid_cells(places);
  const Frame f = frame_of(map, e, cells ? cells->dlon : 0.0, cells ? cells->dlat : 0.0);
  const int height = static_cast<int>(f.top + f.height + 60);
  std::string s = standalone ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" : "";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(map.width) +
       "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(map.width) + " " +
       std::to_string(height) + "\" font-family=\"sans-serif\" id=\"" + map.id + "\">\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  s += "<text x=\"" + px(f.left) + "\" y=\"22\" font-size=\"14\" font-weight=\"bold\">" +
       xml_escape(map.title) + "</text>\n";
  // The clip path is named after the map's id, so that maps with different ids can share a page
  // without using each other's clip.
  s += "<clipPath id=\"" + map.id + "-clip\"><rect x=\"" + px(f.left) + "\" y=\"" + px(f.top) +
       "\" width=\"" + px(f.width) + "\" height=\"" + px(f.height) + "\"/></clipPath>\n";
  s += "<rect x=\"" + px(f.left) + "\" y=\"" + px(f.top) + "\" width=\"" + px(f.width) +
       "\" height=\"" + px(f.height) + "\" fill=\"#f4f4f4\" stroke=\"#333\"/>\n";
  s += "<g clip-path=\"url(#" + map.id + "-clip)\">\n";
  // Cells first, then dots over them, then the fault and the epicentre on top.
  std::string cells_svg, dots_svg;
  // Cells and dots are collected apart, so that a dot is never hidden by a cell that follows it in
  // the list of sites.
  for (std::size_t i = 0; i < map.sites.size(); ++i) {
    const MapValue& v = map.sites[i];
    const bool coloured = v.value > 0.0 && std::isfinite(v.value);
    const std::string fill = coloured ? scale_colour(scale_position(v.value, lo, hi)) : "none";
    // A value that is not finite leaves data-value empty, whereas a finite one of 0 or less is
    // hollow but keeps its number.
    const std::string data = " data-site=\"" + xml_escape(v.name) + "\" data-value=\"" +
                             (std::isfinite(v.value) ? shortest_text(v.value) : std::string("")) + "\"";
    const std::string title = "<title>" + xml_escape(v.name) + ": " +
                              (std::isfinite(v.value) ? xml_escape(shortest_text(v.value)) : std::string("–")) +
                              " " + xml_escape(map.unit) + "</title>";
    if (cells && cells->on_grid[i]) {
      // The cell spans one lattice step in each direction around the site. The 0.4 px added to its
      // size covers the hairline between neighbouring cells.
      const double w = cells->dlon * f.px_per_lon, h = cells->dlat * f.px_per_lat;
      cells_svg += "<rect x=\"" + px(f.x(v.at.lon) - 0.5 * w) + "\" y=\"" + px(f.y(v.at.lat) - 0.5 * h) +
                   "\" width=\"" + px(w + 0.4) + "\" height=\"" + px(h + 0.4) + "\" fill=\"" + fill +
                   "\"" + data + ">" + title + "</rect>\n";
    } else {
      dots_svg += "<circle cx=\"" + px(f.x(v.at.lon)) + "\" cy=\"" + px(f.y(v.at.lat)) +
                  "\" r=\"5\" fill=\"" + fill + "\" stroke=\"#000\" stroke-width=\"0.8\"" + data + ">" +
                  title + "</circle>\n";
    }
  }
  s += cells_svg + dots_svg + fault_svg(map, f) + "</g>\n";
  // Added after the clipped group is closed, because ticks and bar lie outside the plot area and
  // would be cut away inside it.
  s += ticks_svg(f) + colour_bar_svg(map, f, lo, hi);
  return s + "</svg>\n";
}

}  // namespace velmo
