/*
 * Writes a map as SVG text, with each stage going through one frame from km to pixels. The extent
 * of the given points fixes that frame; then come the graticule, the areas, the sites with their
 * names and the furniture, later ones painted over earlier ones. Names are placed in a separate
 * step that works on boxes and estimated text widths, so their places can be had without drawing.
 * That step lists the sites' names before the areas', and the drawing relies on this order.
 */
#include "report/fault_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>

#include "source/coord.h"

#include "report/svg_plot.h"

namespace velmo {

namespace {

// Positions are written to a tenth of a pixel. furniture_svg counts on exactly one decimal when it
// cuts the last two characters off.
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

struct Extent {
  // An empty extent is inside out, from plus to minus infinity, so the first point added sets all
  // four sides. Members are initialised in the order declared, hence x0 must stay first.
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
  // Without any point x0 is still infinite. Adding the origin keeps the frame finite: the side
  // becomes 4 and the margin 2, so the map runs from -4 to 4 km.
  if (!std::isfinite(e.x0)) e.add({0.0, 0.0});
  // A margin of a tenth of the larger side, at least 2 km, and the same scale on both axes.
  const double side = std::max({e.x1 - e.x0, e.y1 - e.y0, 4.0});
  const double margin = std::max(0.1 * side, 2.0);
  const double cx = 0.5 * (e.x0 + e.x1), cy = 0.5 * (e.y0 + e.y1);
  // Both axes get the same half width, which makes the extent square. Points spanning 30 by 10 km
  // give a margin of 3 and a half of 18, so a map 36 km wide; the least width is 8 km.
  const double half = 0.5 * side + margin;
  return {cx - half, cx + half, cy - half, cy + half};
}

// The frame from km to pixels: a square plot area centred in the picture.
struct Frame {
  double left, top, size, km0x, km0y, px_per_km;
  double px(const MapPoint& p) const { return left + (p.x - km0x) * px_per_km; }
  // Pixels grow downwards and north is up, so km0y, the southern edge, lands on top + size.
  double py(const MapPoint& p) const { return top + size - (p.y - km0y) * px_per_km; }
  std::string at(const MapPoint& p) const { return number(px(p)) + "," + number(py(p)); }
};

// Room at the left for the latitude labels, below for the longitude labels and the legend.
constexpr double kLeftRoom = 64.0, kRightRoom = 20.0, kTop = 34.0, kBottomRoom = 84.0;

Frame frame_of(const FaultMap& map, const Extent& e) {
  // The shorter free side decides. The default 640 by 600 px leaves 556 by 482, so the area is 482
  // px and starts at 64 + 37 = 101 from the left.
  const double size =
      std::min(map.width - kLeftRoom - kRightRoom, map.height - kTop - kBottomRoom);
  const double left = kLeftRoom + 0.5 * (map.width - kLeftRoom - kRightRoom - size);
  return {left, kTop, size, e.x0, e.y0, size / (e.x1 - e.x0)};
}

// The map point of a longitude and latitude: the run's projection around the origin.
MapPoint projected(const MapOrigin& o, double longitude, double latitude) {
  double x = 0.0, y = 0.0, z = 0.0;  // x north, y west
  to_fault_frame(o.longitude, o.latitude, 0.0, 0.0, 0.0, longitude, latitude, 0.0, x, y, z);
  // West becomes east by its sign, and the two swap places, since a MapPoint holds east first.
  return {-y, x};
}

// A round step (1, 2 or 5 × 10^k) of about `span` / `parts`, not above it.
double round_step(double span, double parts) {
  // The lower bound keeps the logarithm finite for a span of zero.
  const double target = std::max(span / parts, 1e-3);
  const double decade = std::pow(10.0, std::floor(std::log10(target)));
  // Tried from the largest down, so the first that fits is the best: 36 km in 5 parts gives a
  // target of 7.2, a decade of 1 and a step of 5.
  for (double step : {5.0, 2.0, 1.0})
    if (step * decade <= target) return step * decade;
  // Step 1 fits by the way the decade is made; this return is left for rounding that puts the
  // decade just above the target.
  return decade;
}

std::string degree_text(double v, double step, char positive, char negative) {
  // As many decimals as the step needs: 0.5 gives one, 0.05 two, 1 or more none. The small addend
  // keeps a step of 0.1 from getting two when its logarithm comes out a hair below -1.
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*f°%c", decimals, std::fabs(v), v < 0 ? negative : positive);
  return buf;
}

// Where the line through a and b crosses coordinate `c` (of x when `along_x`), or nothing.
std::optional<double> crossing(const MapPoint& a, const MapPoint& b, double c, bool along_x) {
  const double ua = along_x ? a.x : a.y, ub = along_x ? b.x : b.y;
  // A positive product means both ends lie on the same side. An end exactly on `c` counts as a
  // crossing, and equal ends are refused because the division below would be by zero.
  if ((ua - c) * (ub - c) > 0.0 || ua == ub) return std::nullopt;
  const double t = (c - ua) / (ub - ua);
  return along_x ? a.y + t * (b.y - a.y) : a.x + t * (b.x - a.x);
}

// The meridians and parallels at round degrees across the map, each labelled where it
// meets the bottom edge (longitude) or the left edge (latitude), clipped to the frame.
std::string graticule_svg(const FaultMap& map, const Frame& f) {
  // Towards the poles the cosine below goes to zero, and the span in degrees of longitude would
  // grow without bound.
  if (!map.origin || std::fabs(map.origin->latitude) > 85.0) return {};
  const MapOrigin& o = *map.origin;
  const double span = f.size / f.px_per_km;
  const double km_per_degree = 6365.0 * std::numbers::pi / 180.0;
  const double km_per_longitude = km_per_degree * std::cos(o.latitude * std::numbers::pi / 180.0);
  const double lat_span = span / km_per_degree, lon_span = span / km_per_longitude;
  // The frame in degrees about the origin, widened: the projection is not a grid.
  const double lat0 = o.latitude + f.km0y / km_per_degree - 0.3 * lat_span;
  // The range starts 0.3 spans before the frame, so 1.6 spans leave 0.3 beyond the far side as
  // well.
  const double lat1 = lat0 + 1.6 * lat_span;
  const double lon0 = o.longitude + f.km0x / km_per_longitude - 0.3 * lon_span;
  const double lon1 = lon0 + 1.6 * lon_span;
  // At most about eight labels on a side, each clear of the one before it.
  const double lat_step = round_step(lat_span, 4.0), lon_step = round_step(lon_span, 4.0);
  // The right end of the last longitude label written, in px, kept from one meridian to the next.
  // It starts at minus infinity so that the first label always passes.
  double last_label_end = -std::numeric_limits<double>::infinity();
  std::string grid, ticks;
  constexpr int kSamples = 48;
  // Draws one meridian or parallel as a chain of 49 projected points, because it may be curved on
  // the map, and adds its tick and label. Lines and ticks are collected apart since only the lines
  // are clipped.
  const auto line = [&](bool meridian, double value) {
    std::vector<MapPoint> points;
    for (int k = 0; k <= kSamples; ++k) {
      const double t = static_cast<double>(k) / kSamples;
      points.push_back(meridian ? projected(o, value, lat0 + t * (lat1 - lat0))
                                : projected(o, lon0 + t * (lon1 - lon0), value));
    }
    std::string d;
    for (const MapPoint& p : points) d += (d.empty() ? "M" : " L") + f.at(p);
    grid += "<path d=\"" + d + "\" fill=\"none\" stroke=\"#d8dde6\" stroke-width=\"0.8\"/>\n";
    // The label where the line leaves the frame: the bottom edge, or the left one.
    const double edge = meridian ? f.km0y : f.km0x;
    for (std::size_t k = 1; k < points.size(); ++k) {
      // A meridian is cut by the bottom edge, a fixed y, and a parallel by the left edge, a fixed
      // x, hence the negated flag. The result is the position along that edge, and crossings
      // beyond the frame's corners are passed over.
      const std::optional<double> at = crossing(points[k - 1], points[k], edge, !meridian);
      if (!at || *at < (meridian ? f.km0x : f.km0y) || *at > (meridian ? f.km0x : f.km0y) + span)
        continue;
      const MapPoint p = meridian ? MapPoint{*at, edge} : MapPoint{edge, *at};
      const double px = f.px(p), py = f.py(p);
      if (meridian) {
        const std::string text = degree_text(value, lon_step, 'E', 'W');
        // Estimated at 5.8 px a character: "10.5°E" has 7 bytes but 6 characters, so half its
        // width is 17.4 px.
        const double half = 0.5 * 5.8 * static_cast<double>(text.size() - 1);  // ° is 2 bytes
        ticks += "<line x1=\"" + number(px) + "\" y1=\"" + number(py) + "\" x2=\"" + number(px) +
                 "\" y2=\"" + number(py + 5) + "\" stroke=\"#888\"/>";
        // The tick is drawn in any case; only the text is left out when it would start within 4 px
        // of the label before it.
        if (px - half > last_label_end + 4.0) {
          ticks += "<text x=\"" + number(px) + "\" y=\"" + number(py + 17) +
                   "\" font-size=\"10\" text-anchor=\"middle\">" + text + "</text>";
          last_label_end = px + half;
        }
        ticks += "\n";
      } else {
        ticks += "<line x1=\"" + number(px - 5) + "\" y1=\"" + number(py) + "\" x2=\"" +
                 number(px) + "\" y2=\"" + number(py) + "\" stroke=\"#888\"/><text x=\"" +
                 number(px - 8) + "\" y=\"" + number(py + 3.5) +
                 "\" font-size=\"10\" text-anchor=\"end\">" + degree_text(value, lat_step, 'N', 'S') +
                 "</text>\n";
      }
      // One label a line: the search ends at the first crossing inside the edge.
      break;
    }
  };
  // Starts at the first multiple of the step inside the range, 12.4 for a start of 12.34 and a
  // step of 0.1. Meridians must go from west to east, as the label check compares with the last
  // right end only.
  for (double v = std::ceil(lon0 / lon_step) * lon_step; v <= lon1; v += lon_step) line(true, v);
  for (double v = std::ceil(lat0 / lat_step) * lat_step; v <= lat1; v += lat_step) line(false, v);
  // The clip's id is built from the map's, so maps sharing a page need different ids. The ticks
  // stay outside the clipped group because they lie beyond the frame.
  const std::string clip = xml_escape(map.id) + "-clip";
  return "<clipPath id=\"" + clip + "\"><rect x=\"" + number(f.left) + "\" y=\"" +
         number(f.top) + "\" width=\"" + number(f.size) + "\" height=\"" + number(f.size) +
         "\"/></clipPath>\n<g clip-path=\"url(#" + clip + ")\">\n" + grid + "</g>\n" + ticks;
}

// The extent of a text of 11 px sans-serif starting at (x, y) on its baseline.
constexpr double kCharWidth = 6.4;
MapBox text_box(const std::string& text, double x, double y) {
  std::size_t chars = 0;
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes: "Zürich" has 7 bytes but
  // counts as 6, which makes 38.4 px.
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
  return {x, y - 10.0, x + kCharWidth * static_cast<double>(chars), y + 2.0};
}

// The scale bar's and north arrow's places (furniture_svg draws them there).
struct Furniture {
  double bar_x0, bar_y, bar_x1, north_x, north_y;
};
// The layout reserves room from these numbers and the drawing uses the same ones, so a change here
// moves both together. With 482 px for 36 km the bar stands for 5 km and is about 67 px long.
Furniture furniture_of(const Frame& f) {
  const double km = scale_bar_km(f.size / f.px_per_km);
  const double x0 = f.left + 10, y0 = f.top + f.size - 12;
  return {x0, y0, x0 + km * f.px_per_km, f.left + f.size - 16, f.top + 10};
}

// The first of `candidates` (text start points) whose box is inside the frame and
// overlaps nothing taken; else the one of least overlap.
MapLabel placed(const std::string& text, const std::vector<std::pair<double, double>>& candidates,
                const std::vector<MapBox>& taken, const Frame& f) {
  MapLabel best;
  double best_cost = std::numeric_limits<double>::infinity();
  for (const auto& [x, y] : candidates) {
    const MapBox b = text_box(text, x, y);
    double cost = 0.0;
    // The cost is the overlapped area in square pixels, summed over the boxes, so covering two
    // marks costs more than covering one of them.
    for (const MapBox& t : taken)
      if (b.overlaps(t))
        cost += (std::min(b.x1, t.x1) - std::max(b.x0, t.x0)) *
                (std::min(b.y1, t.y1) - std::max(b.y0, t.y0));
    const double outside = std::max(0.0, f.left - b.x0) + std::max(0.0, b.x1 - f.left - f.size) +
                           std::max(0.0, f.top - b.y0) + std::max(0.0, b.y1 - f.top - f.size);
    // A pixel outside the frame costs as much as 100 square pixels of overlap, so a label would
    // rather cover something than leave the frame.
    cost += 100.0 * outside;
    // Only a strictly lower cost replaces the best, so the order of the candidates is the order of
    // preference on a tie.
    if (cost < best_cost) {
      best_cost = cost;
      best = {text, b, x, y};
      if (cost == 0.0) break;
    }
  }
  return best;
}

MapLayout layout_of(const FaultMap& map, const Frame& f) {
  MapLayout l;
  for (const MapSite& site : map.sites) {
    const double x = f.px(site.at), y = f.py(site.at);
    // One pixel wider on each side than the triangle that sites_svg draws; the two have to change
    // together.
    l.marks.push_back({x - 6, y - 7, x + 6, y + 4});
  }
  if (map.has_hypocentre) {
    const double x = f.px(map.hypocentre), y = f.py(map.hypocentre);
    l.marks.push_back({x - 8, y - 8, x + 8, y + 8});
  }
  const Furniture u = furniture_of(f);
  l.marks.push_back({u.bar_x0 - 4, u.bar_y - 18, u.bar_x1 + 4, u.bar_y + 3});
  l.marks.push_back({u.north_x - 9, u.north_y - 2, u.north_x + 9, u.north_y + 33});
  // Every mark is in before the first name is placed, so a name also keeps clear of sites later in
  // the list. Names are then placed one after another and never moved again, which gives earlier
  // ones the better places.
  std::vector<MapBox> taken = l.marks;
  const auto add = [&](const std::string& text, std::vector<std::pair<double, double>> at) {
    l.labels.push_back(placed(text, at, taken, f));
    taken.push_back(l.labels.back().box);
  };
  for (const MapSite& site : map.sites) {
    const double x = f.px(site.at), y = f.py(site.at);
    // A box started at 0 ends at the text's width. Candidates are start points, so a name to the
    // left of its mark has to start a full width further left.
    const double w = text_box(site.name, 0, 0).x1;
    add(site.name, {{x + 8, y + 4},
                    {x - 8 - w, y + 4},
                    {x - 0.5 * w, y - 10},
                    {x - 0.5 * w, y + 16},
                    {x + 7, y - 8},
                    {x + 7, y + 15},
                    {x - 7 - w, y - 8},
                    {x - 7 - w, y + 15}});
  }
  for (const MapArea& a : map.areas) {
    // An area skipped here gets no label at all, so a label's index does not lead back to its
    // area.
    if (a.label.empty() || a.outline.empty()) continue;
    MapPoint c;
    for (const MapPoint& p : a.outline) c.x += p.x / a.outline.size(), c.y += p.y / a.outline.size();
    const double x = f.px(c), y = f.py(c), w = text_box(a.label, 0, 0).x1;
    std::vector<std::pair<double, double>> at;
    // Fifteen tries around the mean of the corners: centred, right and left at one height before
    // moving to the next.
    for (double dy : {4.0, -10.0, 18.0, -24.0, 32.0})
      for (double dx : {-0.5 * w, 10.0, -10.0 - w}) at.push_back({x + dx, y + dy});
    add(a.label, at);
  }
  return l;
}

std::string areas_svg(const FaultMap& map, const Frame& f) {
  std::string s;
  for (const MapArea& a : map.areas) {
    std::string points;
    for (const MapPoint& p : a.outline) points += f.at(p) + " ";
    s += "<polygon points=\"" + points + "\" fill=\"#f3d9b1\" fill-opacity=\"0.7\" stroke=\"#a0522d\"/>\n";
    s += "<line x1=\"" + number(f.px(a.top_edge[0])) + "\" y1=\"" + number(f.py(a.top_edge[0])) +
         "\" x2=\"" + number(f.px(a.top_edge[1])) + "\" y2=\"" + number(f.py(a.top_edge[1])) +
         "\" stroke=\"#a0522d\" stroke-width=\"3\"/>\n";
  }
  return s;
}

// The sites' marks and the hypocentre, then every name where the layout puts it.
std::string sites_svg(const FaultMap& map, const Frame& f, const MapLayout& layout) {
  std::string s;
  for (const MapSite& site : map.sites) {
    const double x = f.px(site.at), y = f.py(site.at);
    s += "<path d=\"M" + number(x) + "," + number(y - 6) + " L" + number(x + 5) + "," + number(y + 3) +
         " L" + number(x - 5) + "," + number(y + 3) + " Z\" fill=\"#1f4e9c\"/>\n";
  }
  if (map.has_hypocentre) {
    const double x = f.px(map.hypocentre), y = f.py(map.hypocentre);
    s += "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) +
         "\" r=\"6\" fill=\"#c0392b\" stroke=\"#ffffff\" stroke-width=\"1.5\"><title>hypocentre</title></circle>\n";
  }
  for (std::size_t k = 0; k < layout.labels.size(); ++k) {
    const MapLabel& label = layout.labels[k];
    // Each site adds exactly one label, even with an empty name, so the indices from sites.size()
    // on belong to areas.
    const bool area = k >= map.sites.size();
    s += "<text x=\"" + number(label.x) + "\" y=\"" + number(label.y) + "\" font-size=\"11\"" +
         (area ? " fill=\"#6b3a1e\"" : "") + ">" + xml_escape(label.text) + "</text>\n";
  }
  return s;
}

// The scale bar at the lower left, north at the upper right, the legend below.
std::string furniture_svg(const Frame& f) {
  const double km = scale_bar_km(f.size / f.px_per_km);
  const Furniture u = furniture_of(f);
  const double x0 = u.bar_x0, y0 = u.bar_y, x1 = u.bar_x1;
  // From 1 km up the bar's length is a whole number, so cutting ".0" loses nothing: "5.0" becomes
  // "5".
  const std::string km_text = km >= 1 ? number(km).substr(0, number(km).size() - 2) : number(km);
  std::string s = "<line x1=\"" + number(x0) + "\" y1=\"" + number(y0) + "\" x2=\"" + number(x1) +
                  "\" y2=\"" + number(y0) + "\" stroke=\"#000\" stroke-width=\"2\"/>\n";
  s += "<text x=\"" + number(0.5 * (x0 + x1)) + "\" y=\"" + number(y0 - 5) +
       "\" font-size=\"11\" text-anchor=\"middle\">" + km_text + " km</text>\n";
  const double nx = u.north_x, ny = u.north_y;
  s += "<path d=\"M" + number(nx) + "," + number(ny) + " L" + number(nx + 6) + "," + number(ny + 18) +
       " L" + number(nx) + "," + number(ny + 13) + " L" + number(nx - 6) + "," + number(ny + 18) +
       " Z\" fill=\"#000\"/>\n";
  s += "<text x=\"" + number(nx) + "\" y=\"" + number(ny + 30) +
       "\" font-size=\"11\" text-anchor=\"middle\">N</text>\n";
  // The legend's last baseline is 16 px further down, 60 px below the area and within the 84 px of
  // kBottomRoom.
  const double ly = f.top + f.size + 44;  // below the longitude labels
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

double scale_bar_km(double span_km) { return round_step(span_km, 5.0); }

// Builds the frame just as render_map_svg does, so the boxes returned are those of the picture
// drawn from the same map.
MapLayout map_layout(const FaultMap& map) {
  return layout_of(map, frame_of(map, extent_of(map)));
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
  // This square is opaque and SVG paints in document order, so it has to come before everything
  // drawn inside the frame.
  s += "<rect x=\"" + number(f.left) + "\" y=\"" + number(f.top) + "\" width=\"" + number(f.size) +
       "\" height=\"" + number(f.size) + "\" fill=\"#fbfbf8\" stroke=\"#888\"/>\n";
  s += graticule_svg(map, f) + areas_svg(map, f) + sites_svg(map, f, layout_of(map, f)) +
       furniture_svg(f);
  return s + "</svg>\n";
}

}  // namespace velmo
