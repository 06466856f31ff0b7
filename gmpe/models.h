// The ground-motion models by name, behind one interface.
//
// Conventions (those of ground_motion.h). A Case holds every input any model takes;
// each model reads the ones it needs: BSSA14 Rjb, rake and region; Zhao et al. (2006)
// Rrup, depth and rake; Si & Midorikawa (1999) Rrup and depth. Depth is the focal
// (hypocentral) depth. An input a model needs and the case lacks, or a value out of
// its domain, is refused with InputError naming the input.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "gmpe/bssa14.h"
#include "gmpe/ground_motion.h"

namespace velmo::gmpe {

enum class Model { Bssa14, Zhao2006, SiMidorikawa1999 };

struct ModelInfo {
  Model model;
  const char* name;     // "bssa14", "zhao2006", "sm99"
  Component component;  // the horizontal component it predicts
  bool uses_rjb;        // Rjb (BSSA14) or Rrup (the others)
  bool needs_depth;
  bool has_pgv;
  std::span<const double> periods;  // PSA periods of its table; empty: no PSA
};

struct Case {
  double mw = 0;
  std::optional<double> rjb, rrup;  // km
  double vs30 = 0;                  // m/s
  std::optional<double> rake;       // deg; absent: unspecified mechanism
  std::optional<double> depth;      // km
  Bssa14Region region = Bssa14Region::Global;
};

const ModelInfo& model_info(Model model);
std::optional<Model> model_named(std::string_view name);  // "bssa14", "zhao2006", "sm99"
// "global" (or "california"), "china-turkey", "italy-japan".
std::optional<Bssa14Region> region_named(std::string_view name);

// The model's measures: PGA, PGV where it has one, then PSA at each of `periods`
// (none for a model without PSA).
std::vector<Measure> model_measures(Model model, std::span<const double> periods);

// Refuses (InputError) a case the model cannot take: a missing distance or depth,
// Mw ≤ 0, a negative distance or depth, Vs30 ≤ 0, a rake outside [−180, 180].
void check_case(Model model, const Case& c);
// check_case, then the model's prediction.
Prediction predict(Model model, const Case& c, const Measure& m);

}  // namespace velmo::gmpe
