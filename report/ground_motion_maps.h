// The maps of the ground motion at the sites: PGA, PGV and PSA at 0.3, 1 and 3 s (5 %
// damping), each a measure_map.h map, and maps.geojson, one point feature per site
// with its measures as properties, so that the maps open in GIS tools as they are.
//
// A site's measures are its record's, or its pair's RotD50 (site_analysis.h). Units:
// cm/s² (PGA, PSA), cm/s (PGV), degrees, km. A set of maps may hold several layers (a
// study's median and 84th percentile): one map per measure and layer, and in
// maps.geojson one property per measure and layer (`pga_cm_s2` for a run's layer,
// `pga_cm_s2_median`, `pga_cm_s2_p84` for a study's).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/measure_map.h"
#include "report/report_document.h"
#include "report/site_analysis.h"
#include "report/site_info.h"
#include "tool/run_json.h"

namespace velmo {

inline constexpr double kMapPeriods[] = {0.3, 1.0, 3.0};  // s

struct SiteMapMeasures {
  std::string name;
  LonLat at;
  double pga = 0.0, pgv = 0.0;
  double psa[3] = {0.0, 0.0, 0.0};  // at kMapPeriods
  std::optional<std::string> phase_from;
  std::optional<double> phase_from_km;
};

// The measures of a site of one record or two (the RotD50 of the pair).
SiteMapMeasures site_map_measures(const SiteInfo& info, std::span<const SiteAnalysis> records,
                                  double damping = 0.05);

struct MapLayer {
  std::string label;   // "" for a run; "median", "84th percentile"
  std::string suffix;  // "" for a run; "median", "p84" (file and property names)
  std::vector<SiteMapMeasures> sites;
};

// The measures of the sites `sites` (run.json's, in order) whose records make up the
// waveform-record file `records` (each site its components' records, in order).
// Throws InputError when the file holds fewer records than the sites have.
std::vector<SiteMapMeasures> record_file_map_measures(const std::string& records,
                                                      std::span<const RunSite> sites);

// The fault's surface projections and the epicentre from run.json's source, in degrees.
std::vector<FaultOutline> fault_outlines(const RunSource& source);

// The page's section "Maps of the ground motion", figures/map_MEASURE[_SUFFIX].svg and
// maps.geojson; nothing when no site has a place.
std::optional<ReportPart> ground_motion_maps_part(const std::vector<MapLayer>& layers,
                                                  const RunSource* source);

// maps.geojson's text.
std::string maps_geojson(const std::vector<MapLayer>& layers);

}  // namespace velmo
