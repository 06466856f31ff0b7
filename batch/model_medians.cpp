/*
 * Evaluates a fixed set of ground-motion models for one site and returns a row of medians per
 * model. Names and rows both come from walking kModels, so a row's index is also its model's index
 * in summary_model_names(). Anything that cannot be computed becomes NaN in its place, which keeps
 * every row the same length.
 */
#include "batch/model_medians.h"

#include <cmath>

#include "gmpe/models.h"

namespace velmo {

namespace {

// Changing this order changes the names and the rows together; code that stores either by index
// has to follow.
constexpr gmpe::Model kModels[] = {gmpe::Model::Bssa14, gmpe::Model::Zhao2006,
                                   gmpe::Model::SiMidorikawa1999};

double median_of(gmpe::Model model, const gmpe::Case& c, const gmpe::Measure& m) {
  const gmpe::ModelInfo& info = gmpe::model_info(model);
  if ((m.imt == gmpe::Imt::Pgv && !info.has_pgv) || (m.imt == gmpe::Imt::Psa && info.periods.empty()))
    return std::nan("");
  try {
    const double median = gmpe::predict(model, c, m).median();
    // PGV is passed on as it is, while PGA and PSA come in g: 0.1 g becomes about 98 cm/s².
    return m.imt == gmpe::Imt::Pgv ? median : median * gmpe::kStandardGravity;
  } catch (const gmpe::InputError&) {
    return std::nan("");
  }
}

}  // namespace

const std::vector<std::string>& summary_model_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (gmpe::Model m : kModels) n.push_back(gmpe::model_info(m).name);
    return n;
  }();
  return names;
}

std::vector<std::vector<double>> site_model_medians(const RunJson& run, const RunSite& site,
                                                    std::span<const double> periods) {
  // PGA and PGV take the first two places, so the PSA of periods[k] stands at index k + 2.
  std::vector<gmpe::Measure> measures = {{gmpe::Imt::Pga, 0.0}, {gmpe::Imt::Pgv, 0.0}};
  for (double t : periods) measures.push_back({gmpe::Imt::Psa, t});
  std::vector<std::vector<double>> out;
  for (gmpe::Model model : kModels) {
    std::vector<double> values(measures.size(), std::nan(""));
    // These test whether a value is present. One missing input leaves the whole row NaN, for every
    // model.
    if (run.source && site.vs30 && site.rrup_km && site.rjb_km) {
      gmpe::Case c;
      c.mw = run.source->mw;
      c.rjb = site.rjb_km;
      c.rrup = site.rrup_km;
      c.vs30 = *site.vs30;
      c.rake = run.source->rake;
      c.depth = run.source->hypocentre_depth_km;
      for (std::size_t i = 0; i < measures.size(); ++i) values[i] = median_of(model, c, measures[i]);
    }
    out.push_back(std::move(values));
  }
  return out;
}

}  // namespace velmo
