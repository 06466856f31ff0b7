/*
 * Puts three ground-motion models behind one interface, driven by a static table of what each one
 * needs and offers. Names are resolved to a Model, the table entry then decides which measures are
 * listed and which inputs are checked, and predict hands the checked case to the model's own
 * function. Limits particular to one model, such as its periods or its Vs30 values, are left to
 * that function.
 */
#include "gmpe/models.h"

#include <string>
#include <vector>

#include "gmpe/si_midorikawa1999.h"
#include "gmpe/zhao2006.h"

namespace velmo::gmpe {

namespace {

template <class Table>
std::vector<double> psa_periods_of(const Table& table) {
  std::vector<double> periods;
  for (const auto& row : table)
    if (row.imt == Imt::Psa) periods.push_back(row.period);
  return periods;
}

const ModelInfo* model_table() {
  // ModelInfo keeps only a span over these vectors, so they are static and must not change after
  // they are filled.
  static const std::vector<double> bssa = psa_periods_of(bssa14_coefficients());
  static const std::vector<double> zhao = psa_periods_of(zhao2006_coefficients());
  // Rows must stand in the order of the Model enumerators, because model_info uses the
  // enumerator's value as the index.
  static const ModelInfo table[] = {
      {Model::Bssa14, "bssa14", kBssa14Component, true, false, true, bssa},
      {Model::Zhao2006, "zhao2006", kZhao2006Component, false, true, false, zhao},
      {Model::SiMidorikawa1999, "sm99", kSiMidorikawa1999Component, false, true, true, {}},
  };
  return table;
}

void require(bool ok, const char* input, const std::string& what) {
  if (!ok) throw InputError(input, what);
}

}  // namespace

const ModelInfo& model_info(Model model) {
  return model_table()[static_cast<int>(model)];
}

std::optional<Model> model_named(std::string_view name) {
  for (Model m : {Model::Bssa14, Model::Zhao2006, Model::SiMidorikawa1999})
    if (name == model_info(m).name) return m;
  return std::nullopt;
}

std::optional<Bssa14Region> region_named(std::string_view name) {
  if (name == "global" || name == "california") return Bssa14Region::Global;
  if (name == "china-turkey") return Bssa14Region::ChinaTurkey;
  if (name == "italy-japan") return Bssa14Region::ItalyJapan;
  return std::nullopt;
}

std::vector<Measure> model_measures(Model model, std::span<const double> periods) {
  const ModelInfo& info = model_info(model);
  std::vector<Measure> measures{{Imt::Pga, 0.0}};
  if (info.has_pgv) measures.push_back({Imt::Pgv, 0.0});
  if (!info.periods.empty())
    for (double t : periods) measures.push_back({Imt::Psa, t});
  return measures;
}

void check_case(Model model, const Case& c) {
  const ModelInfo& info = model_info(model);
  // The conditions state what is accepted, so a NaN fails the comparison and is refused as well.
  require(c.mw > 0.0, "mw", "must be a magnitude above 0");
  require(c.vs30 > 0.0, "vs30", "must be above 0 m/s");
  if (info.uses_rjb) {
    require(c.rjb.has_value(), "rjb", std::string("needed by ") + info.name);
    require(*c.rjb >= 0.0, "rjb", "must be 0 km or more");
  } else {
    require(c.rrup.has_value(), "rrup", std::string("needed by ") + info.name);
    require(*c.rrup >= 0.0, "rrup", "must be 0 km or more");
  }
  if (info.needs_depth) {
    require(c.depth.has_value(), "depth", std::string("needed by ") + info.name);
    require(*c.depth >= 0.0, "depth", "must be 0 km or more");
  }
  if (c.rake) require(*c.rake >= -180.0 && *c.rake <= 180.0, "rake", "must be -180 to 180 deg");
}

Prediction predict(Model model, const Case& c, const Measure& m) {
  // Must run before the switch: it guarantees that the distance and depth dereferenced there are
  // present for the chosen model.
  check_case(model, c);
  switch (model) {
    case Model::Bssa14:
      return bssa14({c.mw, *c.rjb, c.vs30, c.rake, c.region}, m);
    case Model::Zhao2006:
      return zhao2006({c.mw, *c.rrup, *c.depth, c.vs30, c.rake}, m);
    case Model::SiMidorikawa1999:
      return si_midorikawa1999({c.mw, *c.rrup, *c.depth, c.vs30}, m);
  }
  return {};
}

}  // namespace velmo::gmpe
