/*
 * Reduces the records of each site to five measures, then turns layers of such sites into maps and
 * a GeoJSON text. The measures come either from analyses already at hand or from a record file
 * read in step with the run's sites. One table of measures drives the titles, file names and
 * property names, and its index also selects the value. Layers are matched by position, so all of
 * them must list the same sites in the same order.
 */
#include "report/ground_motion_maps.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "report/svg_plot.h"

namespace velmo {

namespace {

struct Measure {
  const char* key;    // file and property name
  const char* title;  // of the map
  const char* unit;
  const char* property_unit;  // the property's unit suffix
};

// The order is tied to measure_of: PGA, PGV, then the PSA values in the order of kMapPeriods. A
// row added or moved here needs the same change there and in the psa array.
const Measure kMeasures[] = {{"pga", "PGA", "cm/s²", "cm_s2"},
                             {"pgv", "PGV", "cm/s", "cm_s"},
                             {"psa_0.3s", "PSA at 0.3 s", "cm/s²", "cm_s2"},
                             {"psa_1s", "PSA at 1 s", "cm/s²", "cm_s2"},
                             {"psa_3s", "PSA at 3 s", "cm/s²", "cm_s2"}};

double measure_of(const SiteMapMeasures& s, std::size_t m) {
  return m == 0 ? s.pga : m == 1 ? s.pgv : s.psa[m - 2];
}

// Only file names and map ids lose the dot: "psa_0.3s" becomes "psa_0_3s" here, while the GeoJSON
// property keeps it, as in "psa_0.3s_cm_s2_median".
std::string file_key(const Measure& m) {
  std::string k = m.key;
  for (char& c : k)
    if (c == '.') c = '_';
  return k;
}

std::string property_name(const Measure& m, const MapLayer& layer) {
  return std::string(m.key) + "_" + m.property_unit + (layer.suffix.empty() ? "" : "_" + layer.suffix);
}

// The sites that take their phase from another's record: whose, and how far away.
std::string phase_table(const MapLayer& layer) {
  std::string rows;
  for (const SiteMapMeasures& s : layer.sites) {
    if (!s.phase_from) continue;
    // The dash stays in the cell when the distance is not known.
    char km[32] = "–";
    if (s.phase_from_km) std::snprintf(km, sizeof km, "%.2f", *s.phase_from_km);
    rows += "<tr><td class=\"t\">" + xml_escape(s.name) + "</td><td class=\"t\">" +
            xml_escape(*s.phase_from) + "</td><td>" + km + "</td></tr>\n";
  }
  if (rows.empty()) return {};
  return "<h3 id=\"phase-from\">Sites without a record of their own</h3>\n<p class=\"meta\">Each "
         "takes the phase of the record of the site named, that far away.</p>\n<div "
         "class=\"scroll\"><table>\n<thead><tr><th class=\"t\">site</th><th class=\"t\">phase "
         "from</th><th>distance (km)</th></tr></thead>\n<tbody>\n" +
         rows + "</tbody></table></div>\n";
}

// A longitude or latitude that is not finite means the site has no known place. Such a site is
// left off the maps and out of the GeoJSON, but can still appear in the phase table.
bool has_place(const SiteMapMeasures& s) { return std::isfinite(s.at.lon) && std::isfinite(s.at.lat); }

}  // namespace

namespace {

SiteMapMeasures measures_of(std::span<const double> acc1, std::span<const double> acc2, double dt,
                            double damping) {
  // An empty second span stands for a single record; otherwise the two are measured together as a
  // pair, both with the one time step given.
  const GroundMotionMeasures g = acc2.empty()
                                     ? ground_motion_measures(acc1, dt, kMapPeriods, damping)
                                     : pair_measures(acc1, acc2, dt, kMapPeriods, damping);
  SiteMapMeasures m;
  m.pga = g.pga;
  m.pgv = g.pgv;
  for (std::size_t i = 0; i < 3; ++i) m.psa[i] = g.psa[i];
  return m;
}

}  // namespace

SiteMapMeasures site_map_measures(const SiteInfo& info, std::span<const SiteAnalysis> records,
                                  double damping) {
  // At least one record is needed, as the first is read unconditionally. Exactly two make a pair;
  // with any other number only the first is measured. The time step is the first record's.
  SiteMapMeasures m = measures_of(records[0].acc, records.size() == 2 ? std::span<const double>(records[1].acc)
                                                                       : std::span<const double>(),
                                  records.front().summary.dt, damping);
  m.name = info.name.empty() ? records.front().summary.title : info.name;
  m.at = {info.longitude, info.latitude};
  return m;
}

std::vector<SiteMapMeasures> record_file_map_measures(const std::string& records,
                                                      std::span<const RunSite> sites) {
  const std::vector<WaveRecord> file = read_waveform_file(records);
  std::vector<SiteMapMeasures> out;
  // Index of the current site's first record. Records follow each other without gaps, so sites of
  // 2, 1 and 2 components start at 0, 2 and 3.
  std::size_t next = 0;
  for (const RunSite& site : sites) {
    const auto n = static_cast<std::size_t>(site.components);
    // Checked before any record is read, so a short file ends in an InputError and not in an
    // access past its end. Records left over after the last site are ignored.
    if (next + n > file.size())
      throw InputError(0, "holds " + std::to_string(file.size()) + " records, fewer than its sites'");
    SiteMapMeasures m = measures_of(file[next].wave,
                                    n == 2 ? std::span<const double>(file[next + 1].wave)
                                           : std::span<const double>(),
                                    file[next].dt, 0.05);
    m.name = site.name;
    m.at = {site.longitude, site.latitude};
    m.phase_from = site.phase_from;
    m.phase_from_km = site.phase_from_km;
    out.push_back(m);
    next += n;
  }
  return out;
}

std::vector<FaultOutline> fault_outlines(const RunSource& source) {
  // Corners and edges are given in km east and north of the hypocentre, so its longitude and
  // latitude are the origin for turning them into degrees.
  const LonLat origin{source.hypocentre_longitude, source.hypocentre_latitude};
  std::vector<FaultOutline> out;
  for (const RunArea& a : source.areas) {
    FaultOutline f;
    for (const RunMapPoint& p : a.corners) f.corners.push_back(lon_lat_of(origin, p.east_km, p.north_km));
    for (std::size_t i = 0; i < 2; ++i)
      f.top_edge[i] = lon_lat_of(origin, a.top_edge[i].east_km, a.top_edge[i].north_km);
    out.push_back(f);
  }
  return out;
}

std::string maps_geojson(const std::vector<MapLayer>& layers) {
  std::vector<nlohmann::ordered_json> features;
  if (!layers.empty()) {
    // The first layer decides which sites become features and gives their name, place and phase
    // source. The other layers are read at the same index without a check, so none may be shorter.
    for (std::size_t i = 0; i < layers.front().sites.size(); ++i) {
      const SiteMapMeasures& s = layers.front().sites[i];
      if (!has_place(s)) continue;
      nlohmann::ordered_json p;
      p["name"] = s.name;
      for (const MapLayer& layer : layers) {
        const SiteMapMeasures& v = layer.sites[i];
        for (std::size_t m = 0; m < std::size(kMeasures); ++m) {
          const double x = measure_of(v, m);
          // JSON has no NaN or infinity, so such a value is written as null and the property is
          // still there for every site.
          p[property_name(kMeasures[m], layer)] = std::isfinite(x) ? nlohmann::ordered_json(x) : nullptr;
        }
      }
      if (s.phase_from) {
        p["phase_from"] = *s.phase_from;
        p["phase_from_km"] = s.phase_from_km ? nlohmann::ordered_json(*s.phase_from_km) : nullptr;
      }
      // GeoJSON puts the longitude before the latitude.
      features.push_back({{"type", "Feature"},
                          {"geometry", {{"type", "Point"}, {"coordinates", {s.at.lon, s.at.lat}}}},
                          {"properties", p}});
    }
  }
  // One feature a line.
  std::string out = "{\"type\": \"FeatureCollection\", \"features\": [\n";
  for (std::size_t i = 0; i < features.size(); ++i)
    out += features[i].dump() + (i + 1 < features.size() ? ",\n" : "\n");
  return out + "]}\n";
}

std::optional<ReportPart> ground_motion_maps_part(const std::vector<MapLayer>& layers,
                                                  const RunSource* source) {
  if (layers.empty()) return std::nullopt;
  std::size_t placed = 0;
  // Adds one for each site that has a place. Only the first layer is counted, as the layers share
  // their sites.
  for (const SiteMapMeasures& s : layers.front().sites) placed += has_place(s);
  if (placed == 0) return std::nullopt;
  ReportPart part;
  part.html = "<h2 id=\"ground-motion-maps\">Maps of the ground motion</h2>\n<p class=\"meta\">" +
              std::to_string(placed) +
              " sites coloured by value (a logarithmic scale from the smallest to the largest); "
              "sites on a regular grid are drawn as its cells. PSA at 5 % damping; a pair's "
              "values are RotD50. The fault's surface projection (upper edge heavier) and the "
              "epicentre (star). Every value is in <a href=\"maps.geojson\">maps.geojson</a>.</p>\n";
  // Without a source the maps are still drawn, but with neither outlines nor epicentre.
  const std::vector<FaultOutline> fault = source ? fault_outlines(*source) : std::vector<FaultOutline>{};
  for (const MapLayer& layer : layers) {
    // Five maps a layer, so a study with a median and an 84th percentile gets ten. The layer's
    // suffix keeps their ids and file names apart, and two layers with the same suffix would
    // collide.
    for (std::size_t m = 0; m < std::size(kMeasures); ++m) {
      MeasureMap map;
      const std::string key = file_key(kMeasures[m]) + (layer.suffix.empty() ? "" : "_" + layer.suffix);
      map.id = "map-" + key;
      map.title = std::string(kMeasures[m].title) + (layer.label.empty() ? "" : ", " + layer.label);
      map.unit = kMeasures[m].unit;
      map.fault = fault;
      if (source) map.epicentre = LonLat{source->hypocentre_longitude, source->hypocentre_latitude};
      for (const SiteMapMeasures& s : layer.sites)
        if (has_place(s)) map.sites.push_back({s.name, s.at, measure_of(s, m)});
      const std::string svg = render_measure_map_svg(map, true);
      part.html += "<figure>" + svg.substr(svg.find("<svg")) + "</figure>\n";
      part.files.push_back({"figures/map_" + key + ".svg", svg});
    }
  }
  part.html += phase_table(layers.front());
  // Added once, after all the figures, because a single text carries the values of every layer.
  part.files.push_back({"maps.geojson", maps_geojson(layers)});
  return part;
}

}  // namespace velmo
