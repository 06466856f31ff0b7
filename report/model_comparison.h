// The synthetic records beside ground-motion models: for PGA, PGV and PSA at 0.1, 0.3,
// 1 and 3 s, each site's synthetic value against the model's median and ±1σ at the
// scenario's Mw, the site's distance (Rrup or Rjb, as the model takes) and its Vs30;
// curves against distance at a reference Vs30; each site's spectrum beside the models'
// spectra; the residuals ln(synthetic / model median) with their mean over the sites.
//
// Conventions. The models' units: g for PGA and PSA (synthetic cm/s² divided by
// standard gravity), cm/s for PGV; PSA at 5 % damping whatever the report's own
// damping. Each model is compared on the horizontal component it predicts: RotD50
// (BSSA14), the geometric mean of the two components (Zhao et al. 2006) or the larger
// component (Si & Midorikawa 1999); a site of one record is that record for every
// model. The source's inputs come from run.json (`source`: Mw, hypocentre depth, rake)
// and each site's from its entry there (`rrup_km`, `rjb_km`, `vs30`); a site without
// Vs30 or distances is left out of the comparison, and the section says so once.
#pragma once

#include <optional>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "gmpe/models.h"
#include "report/report_document.h"
#include "report/site_analysis.h"
#include "tool/run_json.h"

namespace velmo {

struct ReportOptions;

// --gmpe (a comma-separated list of model names) and --region into `o`; ToolError
// naming the option and value otherwise.
void parse_model_option(const std::string& name, const std::string& value, ReportOptions& o);

class ModelComparison;
// The comparison of `options` (--gmpe, --region) on `run`'s source; nothing without
// --gmpe. ToolError when --gmpe is given and `run` (null without run.json) has no
// source metrics, or a source value the models cannot take (an Mw not above 0, a
// negative depth): "RUN_FILE: source.mw: ..." names the run.json `run_file`.
std::optional<ModelComparison> model_comparison_of(const ReportOptions& options,
                                                   const RunJson* run,
                                                   const std::string& run_file);

inline constexpr double kComparisonPeriods[] = {0.1, 0.3, 1.0, 3.0};  // s
inline constexpr double kReferenceVs30 = 760.0;                        // m/s, of the curves

// One model value the comparison used: a row of gmpe.csv.
struct ModelValue {
  std::string use;   // "site" (at the site), "spectrum" (the site's spectrum), "curve"
  std::string site;  // "" for a curve
  gmpe::Model model{};
  gmpe::Measure measure;
  double distance_km = 0.0;  // Rrup or Rjb, as the model takes
  double vs30 = 0.0;
  gmpe::Prediction prediction;
  double synthetic = 0.0;  // NaN for a curve; in the model's unit
};

class ModelComparison {
 public:
  ModelComparison(std::vector<gmpe::Model> models, gmpe::Bssa14Region region, RunSource source);
  // A site of one record or two (`pair` then their analysis); `site` its run.json entry
  // (null when run.json does not list it).
  void add_site(const std::string& name, const RunSite* site,
                std::span<const SiteAnalysis> records, const PairAnalysis* pair);

  const std::vector<ModelValue>& values() const { return values_; }
  std::string csv() const;  // gmpe.csv
  // The page's section and its figures (under figures/), gmpe.csv last.
  ReportPart part() const;

 private:
  std::vector<gmpe::Model> models_;
  gmpe::Bssa14Region region_;
  RunSource source_;
  std::vector<ModelValue> values_;  // the sites' values, then the spectra's
  std::vector<std::string> sites_, left_out_;
  std::vector<std::string> one_component_;  // the sites of one record
  std::vector<std::pair<std::string, std::vector<std::string>>> refused_;  // why, sites

  gmpe::Case case_at(gmpe::Model model, double distance, double vs30) const;
  std::vector<ModelValue> curves(gmpe::Model model, const gmpe::Measure& m) const;
  std::string figure_of(gmpe::Model model, const gmpe::Measure& m, std::string& file) const;
  std::string spectrum_figure(const std::string& site, std::string& file) const;
  std::string residual_table() const;
};

}  // namespace velmo
