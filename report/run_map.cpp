/*
 * Turns the parsed run.json into the page's map section. The areas and the sites with map
 * coordinates are copied into a FaultMap, render_map_svg draws it once, and that one SVG text
 * serves both the page and figures/map.svg. The distance table below the figure has a row for each
 * site, also for those the map leaves out.
 */
#include "report/run_map.h"

#include "report/fault_map.h"
#include "report/report_text.h"
#include "report/svg_plot.h"

namespace velmo {

namespace {

MapPoint map_point(const RunMapPoint& p) { return {p.east_km, p.north_km}; }

// A missing value becomes a dash, so the row keeps its eight columns under the header.
std::string cell(const std::optional<double>& v) {
  return "<td>" + (v ? format_value(*v) : std::string("–")) + "</td>";
}

// The sites' distances, each under its name, and their Vs30.
std::string distance_table(const RunJson& run) {
  std::string t =
      "<div class=\"scroll\"><table>\n<thead><tr><th class=\"t\">site</th><th>Rrup (km)</th>"
      "<th>Rjb (km)</th><th>Rx (km)</th><th>Ry0 (km)</th><th>Rhypo (km)</th><th>Repi (km)</th>"
      "<th>Vs30 (m/s)</th></tr></thead>\n<tbody>\n";
  for (const RunSite& s : run.sites)
    t += "<tr><td class=\"t\">" + xml_escape(s.name) + "</td>" + cell(s.rrup_km) +
         cell(s.rjb_km) + cell(s.rx_km) + cell(s.ry0_km) + cell(s.rhypo_km) + cell(s.repi_km) +
         cell(s.vs30) + "</tr>\n";
  return t + "</tbody></table></div>\n";
}

}  // namespace

std::optional<ReportPart> run_map_part(const RunJson& run) {
  // Without an area there is no surface projection to draw, so the section is left out, table
  // included.
  if (!run.source || run.source->areas.empty()) return std::nullopt;
  FaultMap map;
  map.title = run.title.empty() ? "The fault and the sites" : run.title;
  for (std::size_t k = 0; k < run.source->areas.size(); ++k) {
    const RunArea& a = run.source->areas[k];
    MapArea area;
    for (const RunMapPoint& p : a.corners) area.outline.push_back(map_point(p));
    area.top_edge[0] = map_point(a.top_edge[0]);
    area.top_edge[1] = map_point(a.top_edge[1]);
    area.label = "area " + std::to_string(k + 1);
    map.areas.push_back(area);
  }
  map.has_hypocentre = true;  // the origin of the frame
  map.origin = MapOrigin{run.source->hypocentre_longitude, run.source->hypocentre_latitude};
  // A site needs both coordinates to be placed; zero is a valid one, since only presence is
  // tested.
  for (const RunSite& s : run.sites)
    if (s.east_km && s.north_km) map.sites.push_back({{*s.east_km, *s.north_km}, s.name});
  const std::string svg = render_map_svg(map, true);
  ReportPart part;
  // The page takes the drawing from its svg element on; an XML declaration before it may stand
  // only at the start of a file of its own.
  part.html = "<h2 id=\"map\">Map</h2>\n<p class=\"meta\">The surface projections of the areas "
              "(upper edge heavier), the epicentre and the sites, with longitude and latitude "
              "(the run's projection about the epicentre) and a scale in km.</p>\n<figure>" +
              svg.substr(svg.find("<svg")) + "</figure>\n" + distance_table(run);
  part.files.push_back({"figures/map.svg", svg});
  return part;
}

}  // namespace velmo
