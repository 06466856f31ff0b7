/*
 * Draws a fault map as one SVG string. render_map_svg takes the square extent of the points in km
 * and derives from it the Frame that turns km into pixels; the helpers for areas, sites and
 * furniture place their elements through that Frame and return text to be concatenated. Nothing is
 * kept between calls.
 */
#include "report/fault_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "report/svg_plot.h"

namespace velmo {

namespace {

// Gives one decimal, 12.34 as 12.3; furniture_svg counts on the last two characters being the
// point and that digit.
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// Starts inverted, minimum at +infinity and maximum at -infinity, so the first point added sets
// all four bounds. x0 has to stay declared first, since the other initializers build on it.
struct Extent {
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0;
  double y0 = x0, y1 = -x0;
  void add(const MapPoint& p) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
};

Extent extent_of(const FaultMap& map) {
  Extent e;
  for (const MapArea& a : map.areas)
    for (const MapPoint& p : a.outline) e.add(p);
  for (const MapSite& s : map.sites) e.add(s.at);
  if (map.has_hypocentre) e.add(map.hypocentre);
  // Without points x0 is still infinite; the origin then stands in and the map covers -4 to 4 km
  // on both axes.
  if (!std::isfinite(e.x0)) e.add({0.0, 0.0});
  // A margin of a tenth of the larger side, at least 2 km, and the same scale on both axes.
  const double side = std::max({e.x1 - e.x0, e.y1 - e.y0, 4.0});
  const double margin = std::max(0.1 * side, 2.0);
  const double cx = 0.5 * (e.x0 + e.x1), cy = 0.5 * (e.y0 + e.y1);
  // Points spanning 30 by 10 km get side 30, margin 3 and half 18, thus 36 km on both axes. The
  // minimums of 4 and 2 keep the span at 8 km or more, so a single point does not make frame_of
  // divide by zero.
  const double half = 0.5 * side + margin;
  return {cx - half, cx + half, cy - half, cy + half};
}

// The frame from km to pixels: a square plot area centred in the picture.
struct Frame {
  double left, top, size, km0x, km0y, px_per_km;
  double px(const MapPoint& p) const { return left + (p.x - km0x) * px_per_km; }
  // SVG y grows downward while km grow northward, so the southern edge km0y lands at top + size.
  double py(const MapPoint& p) const { return top + size - (p.y - km0y) * px_per_km; }
  std::string at(const MapPoint& p) const { return number(px(p)) + "," + number(py(p)); }
};

Frame frame_of(const FaultMap& map, const Extent& e) {
  // The default 520 by 420 picture gives min(480, 330) = 330 px and left = 95. Of the 90 px held
  // back, 34 lie above the plot for the title and 56 below it for the legend. The picture has to
  // exceed 40 by 90 px for a positive size.
  const double size = std::min(map.width - 40.0, map.height - 90.0);
  const double left = 0.5 * (map.width - size);
  return {left, 34.0, size, e.x0, e.y0, size / (e.x1 - e.x0)};
}

std::string areas_svg(const FaultMap& map, const Frame& f) {
  std::string s;
  for (const MapArea& a : map.areas) {
    std::string points;
    for (const MapPoint& p : a.outline) points += f.at(p) + " ";
    s += "<polygon points=\"" + points + "\" fill=\"#f3d9b1\" fill-opacity=\"0.7\" stroke=\"#a0522d\"/>\n";
    // extent_of does not take in top_edge, so the edge is sure to fall inside the plot only when
    // it lies within the outline.
    s += "<line x1=\"" + number(f.px(a.top_edge[0])) + "\" y1=\"" + number(f.py(a.top_edge[0])) +
         "\" x2=\"" + number(f.px(a.top_edge[1])) + "\" y2=\"" + number(f.py(a.top_edge[1])) +
         "\" stroke=\"#a0522d\" stroke-width=\"3\"/>\n";
    if (!a.label.empty() && !a.outline.empty()) {
      MapPoint c;
      // The label sits at the mean of the corners, so a corner given twice counts twice.
      for (const MapPoint& p : a.outline) c.x += p.x / a.outline.size(), c.y += p.y / a.outline.size();
      s += "<text x=\"" + number(f.px(c)) + "\" y=\"" + number(f.py(c)) +
           "\" font-size=\"11\" text-anchor=\"middle\" fill=\"#6b3a1e\">" + xml_escape(a.label) + "</text>\n";
    }
  }
  return s;
}

std::string sites_svg(const FaultMap& map, const Frame& f) {
  std::string s;
  for (const MapSite& site : map.sites) {
    const double x = f.px(site.at), y = f.py(site.at);
    // The tip is 6 px above and the base 3 px below, which puts the triangle's centroid on the
    // site.
    s += "<path d=\"M" + number(x) + "," + number(y - 6) + " L" + number(x + 5) + "," + number(y + 3) +
         " L" + number(x - 5) + "," + number(y + 3) + " Z\" fill=\"#1f4e9c\"/>\n";
    s += "<text x=\"" + number(x + 7) + "\" y=\"" + number(y + 4) + "\" font-size=\"11\">" +
         xml_escape(site.name) + "</text>\n";
  }
  if (map.has_hypocentre) {
    const double x = f.px(map.hypocentre), y = f.py(map.hypocentre);
    s += "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) +
         "\" r=\"6\" fill=\"#c0392b\" stroke=\"#ffffff\" stroke-width=\"1.5\"><title>hypocentre</title></circle>\n";
  }
  return s;
}

// The scale bar at the lower left, north at the upper right, the legend below.
std::string furniture_svg(const Frame& f) {
  // size / px_per_km gives back the span in km: 36 km yields a 5 km bar, about 46 px long in a 330
  // px plot.
  const double km = scale_bar_km(f.size / f.px_per_km);
  const double x0 = f.left + 10, y0 = f.top + f.size - 12, x1 = x0 + km * f.px_per_km;
  // From 1 km up the length is whole, so the trailing .0 is cut and 5.0 becomes 5.
  const std::string km_text = km >= 1 ? number(km).substr(0, number(km).size() - 2) : number(km);
  std::string s = "<line x1=\"" + number(x0) + "\" y1=\"" + number(y0) + "\" x2=\"" + number(x1) +
                  "\" y2=\"" + number(y0) + "\" stroke=\"#000\" stroke-width=\"2\"/>\n";
  s += "<text x=\"" + number(0.5 * (x0 + x1)) + "\" y=\"" + number(y0 - 5) +
       "\" font-size=\"11\" text-anchor=\"middle\">" + km_text + " km</text>\n";
  const double nx = f.left + f.size - 16, ny = f.top + 10;
  s += "<path d=\"M" + number(nx) + "," + number(ny) + " L" + number(nx + 6) + "," + number(ny + 18) +
       " L" + number(nx) + "," + number(ny + 13) + " L" + number(nx - 6) + "," + number(ny + 18) +
       " Z\" fill=\"#000\"/>\n";
  s += "<text x=\"" + number(nx) + "\" y=\"" + number(ny + 30) +
       "\" font-size=\"11\" text-anchor=\"middle\">N</text>\n";
  const double ly = f.top + f.size + 22;
  s += "<rect x=\"" + number(f.left) + "\" y=\"" + number(ly - 9) +
       "\" width=\"14\" height=\"10\" fill=\"#f3d9b1\" stroke=\"#a0522d\"/>"
       "<text x=\"" + number(f.left + 18) + "\" y=\"" + number(ly) +
       "\" font-size=\"11\">fault area (surface projection; heavy line: upper edge)</text>\n";
  s += "<circle cx=\"" + number(f.left + 7) + "\" cy=\"" + number(ly + 12) +
       "\" r=\"5\" fill=\"#c0392b\"/><text x=\"" + number(f.left + 18) + "\" y=\"" + number(ly + 16) +
       "\" font-size=\"11\">hypocentre</text>\n";
  s += "<path d=\"M" + number(f.left + 110) + "," + number(ly + 6) + " L" + number(f.left + 115) + "," +
       number(ly + 15) + " L" + number(f.left + 105) + "," + number(ly + 15) +
       " Z\" fill=\"#1f4e9c\"/><text x=\"" + number(f.left + 120) + "\" y=\"" + number(ly + 16) +
       "\" font-size=\"11\">site</text>\n";
  return s;
}

}  // namespace

double scale_bar_km(double span_km) {
  // The lower bound keeps log10 defined for a span of zero.
  const double target = std::max(span_km / 5.0, 1e-3);
  const double decade = std::pow(10.0, std::floor(std::log10(target)));
  // The longest step that fits wins: a 60 km span has target 12 and decade 10, so 50 and 20 are
  // too long and 10 is returned.
  for (double step : {5.0, 2.0, 1.0})
    if (step * decade <= target) return step * decade;
  // Reached when rounding in log10 or pow leaves decade just above target.
  return decade;
}

std::string render_map_svg(const FaultMap& map, bool standalone) {
  const Frame f = frame_of(map, extent_of(map));
  std::string s = standalone ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" : "";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"" + xml_escape(map.id) + "\" width=\"" +
       std::to_string(map.width) + "\" height=\"" + std::to_string(map.height) + "\" viewBox=\"0 0 " +
       std::to_string(map.width) + " " + std::to_string(map.height) +
       "\" font-family=\"sans-serif\">\n";
  if (!map.title.empty())
    s += "<text x=\"" + number(0.5 * map.width) + "\" y=\"20\" font-size=\"14\" text-anchor=\"middle\">" +
         xml_escape(map.title) + "</text>\n";
  s += "<rect x=\"" + number(f.left) + "\" y=\"" + number(f.top) + "\" width=\"" + number(f.size) +
       "\" height=\"" + number(f.size) + "\" fill=\"#fbfbf8\" stroke=\"#888\"/>\n";
  // SVG paints in document order, so the areas come first and do not cover the marks and names.
  s += areas_svg(map, f) + sites_svg(map, f) + furniture_svg(f);
  return s + "</svg>\n";
}

}  // namespace velmo
