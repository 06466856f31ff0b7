/*
 * Compares synthetic records with ground-motion models and builds the report's section on them,
 * with its figures and gmpe.csv. parse_model_option checks the names given, model_comparison_of
 * checks the source and makes the object, add_site is called for each site, and part() comes last.
 * add_site stores its results in values_, marked "site" for the comparison measures and "spectrum"
 * for the response spectra. The table, the figures and the CSV are all read from that list, while
 * the curves against distance are computed again wherever they are needed.
 */
#include "report/model_comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>

#include "report/options.h"
#include "report/report_text.h"
#include "report/svg_plot.h"
#include "tool/csv_rows.h"
#include "tool/tool_error.h"
#include "tool/number_text.h"

namespace velmo {

namespace {

constexpr double kDamping = 0.05;
constexpr double kNearest = 0.5;  // km: the plots' least distance
constexpr double kFarthest = 300.0;
constexpr int kCurvePoints = 41;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Keeps empty pieces: "a,,b" gives three and an empty text gives one, so the caller sees a stray
// comma as an empty name. After the last comma the count handed to substr is npos, which takes the
// rest of the text.
std::vector<std::string> split_list(const std::string& list) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = list.find(',', at);
    out.push_back(list.substr(at, comma == std::string::npos ? comma : comma - at));
    if (comma == std::string::npos) return out;
    at = comma + 1;
  }
}

std::string measure_name(const gmpe::Measure& m) {
  if (m.imt == gmpe::Imt::Pga) return "PGA";
  if (m.imt == gmpe::Imt::Pgv) return "PGV";
  return "PSA(" + period_text(m.period) + " s)";
}

// Used in file names and SVG ids, so the decimal point is replaced: a period written 0.3 gives
// "psa0p3".
std::string measure_id(const gmpe::Measure& m) {
  if (m.imt != gmpe::Imt::Psa) return gmpe::imt_name(m.imt);
  std::string t = period_text(m.period);
  std::replace(t.begin(), t.end(), '.', 'p');
  return "psa" + t;
}

std::string model_title(gmpe::Model m) {
  switch (m) {
    case gmpe::Model::Bssa14:
      return "BSSA14";
    case gmpe::Model::Zhao2006:
      return "Zhao et al. (2006)";
    case gmpe::Model::SiMidorikawa1999:
      return "Si & Midorikawa (1999)";
  }
  return "";
}

// The Vs30 of the curves: kReferenceVs30, or 600 m/s for Si & Midorikawa (1999), which
// takes 400, 600 and 800 m/s only.
double reference_vs30(gmpe::Model m) {
  return m == gmpe::Model::SiMidorikawa1999 ? 600.0 : kReferenceVs30;
}

// The same flag decides which distance case_at fills and which one add_site takes from the site.
std::string distance_name(gmpe::Model m) { return gmpe::model_info(m).uses_rjb ? "Rjb" : "Rrup"; }

std::string component_title(gmpe::Component c) {
  switch (c) {
    case gmpe::Component::RotD50:
      return "RotD50";
    case gmpe::Component::GeometricMean:
      return "geometric mean";
    case gmpe::Component::LargerHorizontal:
      return "larger component";
  }
  return "";
}

// A number for gmpe.csv: the shortest text that reads back the same, "" for NaN.
std::string csv_number(double v) { return std::isnan(v) ? "" : gmpe::short_number(v); }

// Dots without lines between them (a point a log axis cannot show breaks the line).
PlotSeries dot_series(const std::vector<double>& x, const std::vector<double>& y,
                      const std::string& color, const std::string& label) {
  // Two points at 10 and 20 km with values 0.2 and 0.1 become x = 10, 10, 20, 20 and y = 0.2, -1,
  // 0.1, -1. The plot's axes must be logarithmic for the -1 to break the line.
  PlotSeries s;
  for (std::size_t i = 0; i < x.size(); ++i) {
    s.x.insert(s.x.end(), {x[i], x[i]});
    s.y.insert(s.y.end(), {y[i], -1.0});
  }
  s.color = color;
  s.dots = true;
  s.label = label;
  return s;
}

}  // namespace

// Any name other than --region is handled as --gmpe. Names are checked here, so that
// model_comparison_of can look them up again without a test of its own.
void parse_model_option(const std::string& name, const std::string& value, ReportOptions& o) {
  if (name == "--region") {
    if (!gmpe::region_named(value))
      throw ToolError("--region: '" + value +
                      "' is not a region (global, california, china-turkey, italy-japan)");
    o.region = value;
    return;
  }
  // A later --gmpe replaces the earlier list instead of adding to it.
  o.gmpe.clear();
  for (const std::string& m : split_list(value)) {
    if (!gmpe::model_named(m))
      throw ToolError("--gmpe: '" + m + "' is not a model (bssa14, zhao2006, sm99)");
    // A repeated model is kept once, at its first place: "sm99,bssa14,sm99" gives sm99, then
    // bssa14. This order is that of the table, the figures and the colours.
    if (std::find(o.gmpe.begin(), o.gmpe.end(), m) == o.gmpe.end()) o.gmpe.push_back(m);
  }
}

// Nullopt only means that no comparison was asked for; one that was asked for but cannot be made
// throws.
std::optional<ModelComparison> model_comparison_of(const ReportOptions& options,
                                                   const RunJson* run,
                                                   const std::string& run_file) {
  if (options.gmpe.empty()) return std::nullopt;
  // The null test comes first, since the second half reads through the pointer. The message tells
  // a missing run.json from one without a source.
  if (run == nullptr || !run->source)
    throw ToolError("--gmpe: the comparison needs the source's metrics of the run.json beside " +
                    options.input + ", and " +
                    (run == nullptr ? std::string("there is none") : "it has none"));
  // What every model takes of the source, refused against run.json rather than later
  // against a record of records.dat.
  const RunSource& source = *run->source;
  // Infinities and NaN are refused along with 0 and negative magnitudes.
  if (!(std::isfinite(source.mw) && source.mw > 0.0))
    throw ToolError(run_file + ": source.mw: a magnitude above 0 was expected for --gmpe, found " +
                    shortest_text(source.mw));
  if (!(std::isfinite(source.hypocentre_depth_km) && source.hypocentre_depth_km >= 0.0))
    throw ToolError(run_file +
                    ": source.hypocentre.depth_km: a depth of 0 km or more was expected for "
                    "--gmpe, found " +
                    shortest_text(source.hypocentre_depth_km));
  // The rake may be absent, which is accepted and later reported as unspecified. The range is
  // tested as a negation, so that a NaN fails it too.
  if (source.rake && !(*source.rake >= -180.0 && *source.rake <= 180.0))
    throw ToolError(run_file + ": source.rake: -180 to 180 deg was expected for --gmpe, found " +
                    shortest_text(*source.rake));
  std::vector<gmpe::Model> models;
  for (const std::string& m : options.gmpe) models.push_back(*gmpe::model_named(m));
  // The source is copied into the comparison, which therefore does not depend on `run` staying
  // alive.
  return ModelComparison(std::move(models), *gmpe::region_named(options.region), *run->source);
}

ModelComparison::ModelComparison(std::vector<gmpe::Model> models, gmpe::Bssa14Region region,
                                 RunSource source)
    : models_(std::move(models)), region_(region), source_(std::move(source)) {}

// The one place where the source becomes a model's input, for the sites and for the curves alike,
// so the two differ only in distance and Vs30. The conditional picks the field to assign to: the
// model's own kind of distance is set and the other keeps its default.
gmpe::Case ModelComparison::case_at(gmpe::Model model, double distance, double vs30) const {
  gmpe::Case c;
  c.mw = source_.mw;
  (gmpe::model_info(model).uses_rjb ? c.rjb : c.rrup) = distance;
  c.vs30 = vs30;
  c.rake = source_.rake;
  c.depth = source_.hypocentre_depth_km;
  c.region = region_;
  return c;
}

namespace {

// A site's synthetic measures in one component, at `periods`.
struct ComponentMeasures {
  GroundMotionMeasures values;
  // Converts to the units of the models: PGA and PSA from cm/s² to g, while PGV stays in cm/s.
  double of(const gmpe::Measure& m, std::span<const double> periods) const {
    if (m.imt == gmpe::Imt::Pgv) return values.pgv;
    if (m.imt == gmpe::Imt::Pga) return values.pga / gmpe::kStandardGravity;
    // Compares doubles exactly and takes the period as present; that holds because `periods` comes
    // from needed_periods, which contains the very values the measures are made from.
    const auto at = std::find(periods.begin(), periods.end(), m.period);
    return values.psa[static_cast<std::size_t>(at - periods.begin())] / gmpe::kStandardGravity;
  }
};

// The periods every measure and spectrum of the comparison needs, increasing.
std::vector<double> needed_periods(std::span<const gmpe::Model> models) {
  std::vector<double> p(std::begin(kComparisonPeriods), std::end(kComparisonPeriods));
  for (gmpe::Model m : models) {
    const auto& table = gmpe::model_info(m).periods;
    p.insert(p.end(), table.begin(), table.end());
  }
  // unique removes equal neighbours only, hence the sort. A period listed by several models is
  // then computed once.
  std::sort(p.begin(), p.end());
  p.erase(std::unique(p.begin(), p.end()), p.end());
  return p;
}

// The measures of each component the models predict: RotD50, geometric mean, larger.
std::map<gmpe::Component, ComponentMeasures> component_measures(
    std::span<const SiteAnalysis> records, std::span<const double> periods) {
  // Needs at least one record. The first two are read, and the time step of the first is used for
  // both.
  const double dt = records[0].summary.dt;
  std::map<gmpe::Component, ComponentMeasures> out;
  // A single record has no second component to combine with, so its own values stand for all three
  // kinds.
  if (records.size() == 1) {
    const GroundMotionMeasures g = ground_motion_measures(records[0].acc, dt, periods, kDamping);
    for (gmpe::Component c : {gmpe::Component::RotD50, gmpe::Component::GeometricMean,
                              gmpe::Component::LargerHorizontal})
      out[c] = {g};
    return out;
  }
  const GroundMotionMeasures a = ground_motion_measures(records[0].acc, dt, periods, kDamping);
  const GroundMotionMeasures b = ground_motion_measures(records[1].acc, dt, periods, kDamping);
  out[gmpe::Component::RotD50] = {pair_measures(records[0].acc, records[1].acc, dt, periods, kDamping)};
  GroundMotionMeasures mean, larger;
  // Peaks are combined component by component, whatever the times at which they occur: 100 and 400
  // give a geometric mean of 200 and a larger value of 400. RotD50 cannot be had from the two
  // peaks, so it is computed above from the records themselves.
  mean.pga = std::sqrt(a.pga * b.pga);
  mean.pgv = std::sqrt(a.pgv * b.pgv);
  larger.pga = std::max(a.pga, b.pga);
  larger.pgv = std::max(a.pgv, b.pgv);
  // The spectra are combined period by period, so the larger one may follow a different component
  // at each period.
  for (std::size_t i = 0; i < periods.size(); ++i) {
    mean.psa.push_back(std::sqrt(a.psa[i] * b.psa[i]));
    larger.psa.push_back(std::max(a.psa[i], b.psa[i]));
  }
  out[gmpe::Component::GeometricMean] = {mean};
  out[gmpe::Component::LargerHorizontal] = {larger};
  return out;
}

}  // namespace

void ModelComparison::add_site(const std::string& name, const RunSite* site,
                               std::span<const SiteAnalysis> records, const PairAnalysis*) {
  if (models_.empty()) return;
  // The models need Vs30 and a distance. A site without Vs30 or without either distance is skipped
  // for every model, even one that uses the distance that is there, and part() names it in the
  // text.
  if (site == nullptr || !site->vs30 || !site->rrup_km || !site->rjb_km) {
    left_out_.push_back(name);
    return;
  }
  // The site is listed before any model has accepted it; if a model refuses it, the table shows a
  // dash in that model's columns.
  sites_.push_back(name);
  if (records.size() == 1) one_component_.push_back(name);
  const std::vector<double> periods = needed_periods(models_);
  const auto measures = component_measures(records, periods);
  // Spectrum rows wait here until all models are done, so that the site's comparison rows come
  // first in values_ and thus in gmpe.csv.
  std::vector<ModelValue> spectra;
  for (gmpe::Model model : models_) {
    const gmpe::ModelInfo& info = gmpe::model_info(model);
    // Collected per model and appended only after the last prediction succeeded, so a refusal
    // halfway leaves no partial set in values_.
    std::vector<ModelValue> at_site, spectrum;
    const double distance = info.uses_rjb ? *site->rjb_km : *site->rrup_km;
    const gmpe::Case c = case_at(model, distance, *site->vs30);
    const ComponentMeasures& syn = measures.at(info.component);
    // One row: the prediction and the synthetic value of the same measure, the latter in the
    // component that this model predicts.
    auto value = [&](const char* use, const gmpe::Measure& m) {
      return ModelValue{use, name, model, m, distance, *site->vs30, gmpe::predict(model, c, m),
                        syn.of(m, periods)};
    };
    try {
      for (const gmpe::Measure& m : gmpe::model_measures(model, kComparisonPeriods))
        at_site.push_back(value("site", m));
      // The spectrum is taken at the model's own periods; a model without any adds no rows.
      for (double t : info.periods) spectrum.push_back(value("spectrum", {gmpe::Imt::Psa, t}));
    } catch (const gmpe::InputError& e) {
      const std::string why = std::string(info.name) + " (" + e.input + ": " + e.what() + ")";
      // Sites refused for the same reason share one entry, so the report states the reason once,
      // followed by the names. A linear search keeps the reasons in the order in which they first
      // appeared.
      auto it = std::find_if(refused_.begin(), refused_.end(),
                             [&](const auto& r) { return r.first == why; });
      if (it == refused_.end()) it = refused_.insert(refused_.end(), {why, {}});
      it->second.push_back(name);
      // Only this model is given up for the site; the others still get their turn.
      continue;
    }
    values_.insert(values_.end(), at_site.begin(), at_site.end());
    spectra.insert(spectra.end(), spectrum.begin(), spectrum.end());
  }
  values_.insert(values_.end(), spectra.begin(), spectra.end());
}

// The distances are equally spaced on the logarithmic axis: the first is 0.5 km, the middle one
// about 12.2 km and the last 300 km, each about 1.17 times the one before. There is no synthetic
// value on a curve, hence the NaN.
std::vector<ModelValue> ModelComparison::curves(gmpe::Model model, const gmpe::Measure& m) const {
  std::vector<ModelValue> out;
  const double step = std::log10(kFarthest / kNearest) / (kCurvePoints - 1);
  for (int k = 0; k < kCurvePoints; ++k) {
    const double d = kNearest * std::pow(10.0, step * k);
    const double vs30 = reference_vs30(model);
    out.push_back({"curve", "", model, m, d, vs30, gmpe::predict(model, case_at(model, d, vs30), m),
                   kNaN});
  }
  return out;
}

std::string ModelComparison::csv() const {
  std::ostringstream o;
  o << "use,site,model,component,imt,period_s,distance,distance_km,vs30,mw,depth_km,rake,"
       "median,sigma,unit,synthetic,ln_residual\n";
  // The fields must keep the order of the header above. On the rows of a curve the synthetic value
  // is NaN, so its logarithm is NaN as well and both cells come out empty. The period is written
  // for PSA only.
  auto row = [&](const ModelValue& v) {
    const gmpe::ModelInfo& info = gmpe::model_info(v.model);
    const double median = v.prediction.median();
    o << v.use << ',' << csv_field_text(v.site, ',') << ',' << info.name << ','
      << gmpe::component_name(info.component) << ',' << gmpe::imt_name(v.measure.imt) << ','
      << (v.measure.imt == gmpe::Imt::Psa ? csv_number(v.measure.period) : "") << ','
      << distance_name(v.model) << ',' << csv_number(v.distance_km) << ',' << csv_number(v.vs30)
      << ',' << csv_number(source_.mw) << ',' << csv_number(source_.hypocentre_depth_km) << ','
      << (source_.rake ? csv_number(*source_.rake) : "") << ',' << csv_number(median) << ','
      << csv_number(v.prediction.sigma) << ',' << gmpe::imt_unit(v.measure.imt) << ','
      << csv_number(v.synthetic) << ',' << csv_number(std::log(v.synthetic / median)) << '\n';
  };
  for (const ModelValue& v : values_) row(v);
  // The curves follow all site and spectrum rows, in the order of models and measures that the
  // figures use too.
  for (gmpe::Model model : models_)
    for (const gmpe::Measure& m : gmpe::model_measures(model, kComparisonPeriods))
      for (const ModelValue& v : curves(model, m)) row(v);
  return o.str();
}

// Returns the SVG and sets `file` to the path it is to be stored under. Model and measure are part
// of both the path and the id, so the figures do not clash on the one page that holds them.
std::string ModelComparison::figure_of(gmpe::Model model, const gmpe::Measure& m,
                                       std::string& file) const {
  const gmpe::ModelInfo& info = gmpe::model_info(model);
  file = std::string("figures/gmpe_") + info.name + "_" + measure_id(m) + ".svg";
  Plot p;
  p.id = std::string("gmpe-") + info.name + "-" + measure_id(m);
  p.title = measure_name(m) + " against " + distance_name(model) + ": " + model_title(model) +
            " (" + component_title(info.component) + "), Mw " + format_value(source_.mw);
  p.x_label = distance_name(model) + " (km)";
  p.y_label = measure_name(m) + " (" + gmpe::imt_unit(m.imt) + ")";
  p.x_scale = p.y_scale = AxisScale::Log;
  p.x_min = kNearest;
  p.x_max = kFarthest;
  p.height = 260;
  PlotSeries median, upper, lower;
  for (const ModelValue& v : curves(model, m)) {
    median.x.push_back(v.distance_km);
    median.y.push_back(v.prediction.median());
    // Sigma is a standard deviation of the natural logarithm, so the band is a factor and not a
    // difference: with σ = 0.6 it runs from 0.55 to 1.82 times the median.
    upper.y.push_back(std::exp(v.prediction.ln_median + v.prediction.sigma));
    lower.y.push_back(std::exp(v.prediction.ln_median - v.prediction.sigma));
  }
  upper.x = lower.x = median.x;
  median.label = "median, Vs30 " + gmpe::short_number(reference_vs30(model)) + " m/s";
  upper.label = "±1σ";
  // Only the upper edge has a label; the lower one shares its dashes, so the pair is named once.
  upper.dash = lower.dash = "5,3";
  p.series = {median, upper, lower};
  std::vector<double> x, syn, own;
  for (const ModelValue& v : values_) {
    // Keeps this figure's model and measure. Periods can be compared exactly, as both sides come
    // from model_measures with the same arguments.
    if (v.use != "site" || v.model != model || v.measure.imt != m.imt ||
        v.measure.period != m.period)
      continue;
    // A nearer site is drawn at the left edge of the axis; its true distance stays in gmpe.csv.
    x.push_back(std::max(v.distance_km, kNearest));
    syn.push_back(v.synthetic);
    own.push_back(v.prediction.median());
  }
  p.series.push_back(dot_series(x, syn, "#c0392b", "synthetic"));
  p.series.push_back(dot_series(x, own, "#2e8b57", "median at the site's Vs30"));
  return render_svg(p, true);
}

// The site must be one that add_site has listed. File and id carry its number in that list, from
// 1, instead of its name, which may hold characters unfit for a path or an id.
std::string ModelComparison::spectrum_figure(const std::string& site, std::string& file) const {
  const std::size_t index =
      static_cast<std::size_t>(std::find(sites_.begin(), sites_.end(), site) - sites_.begin());
  file = "figures/gmpe_spectrum_" + std::to_string(index + 1) + ".svg";
  Plot p;
  p.id = "gmpe-spectrum-" + std::to_string(index + 1);
  p.title = "Response spectrum of " + site + " beside the models (5 % damping)";
  p.x_label = "period (s)";
  p.y_label = "PSA (g)";
  p.x_scale = p.y_scale = AxisScale::Log;
  p.height = 260;
  const char* colors[] = {"#1f4e9c", "#2e8b57", "#8e44ad"};
  for (std::size_t k = 0; k < models_.size(); ++k) {
    PlotSeries syn, median, upper, lower;
    for (const ModelValue& v : values_) {
      if (v.use != "spectrum" || v.site != site || v.model != models_[k]) continue;
      syn.x.push_back(v.measure.period);
      syn.y.push_back(v.synthetic);
      median.y.push_back(v.prediction.median());
      upper.y.push_back(std::exp(v.prediction.ln_median + v.prediction.sigma));
      lower.y.push_back(std::exp(v.prediction.ln_median - v.prediction.sigma));
    }
    // Reached when the model has no periods of its own or has refused this site; nothing is drawn
    // for it then.
    if (syn.x.empty()) continue;
    median.x = upper.x = lower.x = syn.x;
    const gmpe::ModelInfo& info = gmpe::model_info(models_[k]);
    // The colour follows the model's place in the list, so it is the same in each site's figure
    // even where another model is missing. It repeats from a fourth model on.
    median.color = upper.color = lower.color = colors[k % 3];
    median.label = model_title(models_[k]) + " median ±1σ";
    upper.dash = lower.dash = "5,3";
    syn.color = "#c0392b";
    syn.width = 1.8;
    // A site of one record is that record for every model: one curve, as recorded.
    const bool one = std::find(one_component_.begin(), one_component_.end(), site) !=
                     one_component_.end();
    syn.label = one ? "synthetic" : "synthetic (" + component_title(info.component) + ")";
    // With two components the synthetic curves can differ from model to model, as each shows the
    // component of its model. They share one colour, and the dashes set the later ones apart from
    // the first.
    if (k > 0) syn.dash = "2,2";
    if (one && k > 0) {
      p.series.insert(p.series.end(), {median, upper, lower});
    } else {
      p.series.insert(p.series.end(), {syn, median, upper, lower});
    }
  }
  p.empty_note = "no model of this report has a response spectrum";
  return render_svg(p, true);
}

// One row per compared site and one column per model and measure, then two rows of averages. The
// columns are fixed first, so that heads, cells and sums share one index.
std::string ModelComparison::residual_table() const {
  struct Column {
    gmpe::Model model;
    gmpe::Measure measure;
  };
  std::vector<Column> columns;
  for (gmpe::Model model : models_)
    for (const gmpe::Measure& m : gmpe::model_measures(model, kComparisonPeriods))
      columns.push_back({model, m});
  // Null when the model refused the site. Such a cell shows a dash and does not enter the
  // averages.
  auto of = [&](const Column& c, const std::string& site) -> const ModelValue* {
    for (const ModelValue& v : values_)
      if (v.use == "site" && v.site == site && v.model == c.model &&
          v.measure.imt == c.measure.imt && v.measure.period == c.measure.period)
        return &v;
    return nullptr;
  };
  std::ostringstream o;
  o << "<div class=\"scroll\"><table>\n<thead><tr><th class=\"t\">site</th>";
  for (const Column& c : columns)
    o << "<th>" << xml_escape(gmpe::model_info(c.model).name) << "<br/>"
      << xml_escape(measure_name(c.measure)) << "</th>";
  o << "</tr></thead>\n<tbody>\n";
  std::vector<double> sum(columns.size(), 0.0), sigma(columns.size(), 0.0);
  std::vector<int> count(columns.size(), 0);
  for (const std::string& site : sites_) {
    o << "<tr><td class=\"t\">" << xml_escape(site) << "</td>";
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const ModelValue* v = of(columns[k], site);
      if (v == nullptr) {
        o << "<td>–</td>";
        continue;
      }
      ++count[k];
      // Above 0 where the synthetic value exceeds the median: 0.3 g against 0.2 g gives ln 1.5,
      // about 0.41.
      const double r = std::log(v->synthetic / v->prediction.median());
      sum[k] += r;
      sigma[k] += v->prediction.sigma;
      o << "<td>" << format_value(r) << "</td>";
    }
    o << "</tr>\n";
  }
  o << "<tr class=\"m\"><td class=\"t\">mean</td>";
  // The mean runs over the sites counted in this column. A column that no site entered gives NaN
  // instead of a division by zero.
  for (std::size_t k = 0; k < columns.size(); ++k)
    o << "<td>" << format_value(count[k] ? sum[k] / count[k] : kNaN) << "</td>";
  o << "</tr>\n<tr class=\"m\"><td class=\"t\">mean / σ</td>";
  // The mean residual in units of the mean sigma: residuals adding up to 0.6 and sigmas to 1.2
  // over two sites give 0.3 / 0.6 = 0.5.
  for (std::size_t k = 0; k < columns.size(); ++k)
    o << "<td>" << format_value(count[k] ? (sum[k] / count[k]) / (sigma[k] / count[k]) : kNaN)
      << "</td>";
  o << "</tr>\n</tbody></table></div>\n";
  return o.str();
}

// Call it after the last add_site, since everything here is a picture of the lists at this moment.
// The HTML goes into the page; the files are the same figures on their own, and gmpe.csv.
ReportPart ModelComparison::part() const {
  ReportPart part;
  std::ostringstream o;
  o << "<h2 id=\"gmpe\">Ground-motion models</h2>\n<p class=\"meta\">The synthetic records "
       "beside ";
  for (std::size_t k = 0; k < models_.size(); ++k) {
    const gmpe::ModelInfo& info = gmpe::model_info(models_[k]);
    // Joins the names as in a sentence: three models read "A, B and C" and two read "A and B".
    o << (k == 0 ? "" : k + 1 == models_.size() ? " and " : ", ") << xml_escape(model_title(models_[k]))
      << " (" << component_title(info.component) << ", " << distance_name(models_[k]) << ")";
  }
  o << " for Mw " << format_value(source_.mw) << ", focal depth "
    << format_value(source_.hypocentre_depth_km) << " km, rake "
    << (source_.rake ? format_value(*source_.rake) + "°" : std::string("unspecified"))
    << "; PSA at 5 % damping, PGA and PSA in g, PGV in cm/s. The curves against distance are "
       "for Vs30 " << gmpe::short_number(kReferenceVs30) << " m/s (Si &amp; Midorikawa: "
    << gmpe::short_number(reference_vs30(gmpe::Model::SiMidorikawa1999))
    << " m/s, its relation's own site); each site's point of the model is its median at the "
       "site's own Vs30 (distances below " << gmpe::short_number(kNearest) << " km drawn at "
    << gmpe::short_number(kNearest) << " km). Every value is in gmpe.csv.";
  if (!left_out_.empty()) {
    o << " Not compared (no vs30 or distances in run.json): ";
    for (std::size_t k = 0; k < left_out_.size(); ++k)
      o << (k == 0 ? "" : ", ") << xml_escape(left_out_[k]);
    o << ".";
  }
  // Each reason carries the model's name and the refused input, followed by the sites it applies
  // to.
  for (const auto& [why, sites] : refused_) {
    o << " Not compared with " << xml_escape(why) << ": ";
    for (std::size_t k = 0; k < sites.size(); ++k) o << (k == 0 ? "" : ", ") << xml_escape(sites[k]);
    o << ".";
  }
  o << "</p>\n";
  // When every site was left out, the section is the paragraph alone, and gmpe.csv, added further
  // down, still holds the curves.
  if (!sites_.empty()) {
    o << "<h3>ln(synthetic / model median)</h3>\n" << residual_table();
    o << "<h3>Against distance</h3>\n";
    for (gmpe::Model model : models_)
      for (const gmpe::Measure& m : gmpe::model_measures(model, kComparisonPeriods)) {
        std::string file;
        const std::string svg = figure_of(model, m, file);
        // Inside the page the figure starts at its svg element, because whatever precedes that in
        // a standalone file, such as an XML declaration, has no place within HTML. The stored file
        // keeps the full text.
        o << "<figure>" << svg.substr(svg.find("<svg")) << "</figure>\n";
        part.files.push_back({file, svg});
      }
    o << "<h3>Spectra of the sites</h3>\n";
    for (const std::string& site : sites_) {
      std::string file;
      const std::string svg = spectrum_figure(site, file);
      o << "<figure>" << svg.substr(svg.find("<svg")) << "</figure>\n";
      part.files.push_back({file, svg});
    }
  }
  part.html = o.str();
  part.files.push_back({"gmpe.csv", csv()});
  return part;
}

}  // namespace velmo
