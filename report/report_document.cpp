/*
 * Turns analysed sites into the list of files that make up a report. add_site renders a site's
 * figures to SVG at once and keeps that text with the summaries and spectra, so the caller's time
 * series are not needed afterwards. files() then draws the figures that span all sites, builds the
 * CSV files from the stored results and puts the page at the end. The merged period list made in
 * the constructor is shared by the residual table and the fit figures. Labels are fixed inside
 * add_site, so set_synthetic has to be called before the first site is added.
 */
#include "report/report_document.h"

#include <algorithm>
#include <optional>

#include "report/report_text.h"

namespace velmo {

ReportBuilder::ReportBuilder(std::string source, AnalysisSetup setup, int records_in_file,
                             std::string observed)
    : source_(std::move(source)),
      setup_(std::move(setup)),
      records_in_file_(records_in_file),
      observed_(std::move(observed)) {
  // Reads the member, because the parameter `setup` has already been moved from.
  residual_periods_ = setup_.table;
  residual_periods_.insert(residual_periods_.end(), kDistancePeriods.begin(),
                           kDistancePeriods.end());
  // std::unique drops only neighbouring equals, so the sort has to come first. If the table were
  // {1, 0.2} and the distance periods {0.2, 3}, the result would be {0.2, 1, 3}.
  std::sort(residual_periods_.begin(), residual_periods_.end());
  residual_periods_.erase(std::unique(residual_periods_.begin(), residual_periods_.end()),
                          residual_periods_.end());
}

// Passes on just the first record's number and the count; `records` must not be empty.
std::string ReportBuilder::Site::label() const {
  return site_label(records.front().summary.number, static_cast<int>(records.size()));
}

std::string ReportBuilder::Site::name() const {
  return info.name.empty() ? site_title(records.front().summary) : info.name;
}

// Outside a synthetic run the record's title is the label. Otherwise a pair with the single
// component name "NS" gives "NS" for k = 0 and "component 2" for k = 1, while a lone record gets
// no component.
std::string ReportBuilder::label_of(const Site& site, std::size_t k) const {
  const SiteSummary& r = site.records[k].summary;
  if (!synthetic_) return site_title(r);
  const std::vector<std::string>& names = site.info.component_names;
  const std::string component = site.records.size() == 1 ? ""
                                : k < names.size()       ? names[k]
                                                         : "component " + std::to_string(k + 1);
  return record_label(site.info.name.empty() ? "record " + std::to_string(r.number)
                                             : site.info.name,
                      component);
}

ReportBuilder::Record ReportBuilder::make_record(const SiteAnalysis& site,
                                                 const ObservedFit* fit) const {
  Record r;
  r.summary = site.summary;
  r.periods = site.periods;
  r.psa = site.psa;
  r.smoothed = site.smoothed;
  r.window = motion_window(site);
  // Time of the last sample, counted from 0: 4001 samples at 0.005 s give 20 s. The series must
  // hold at least one sample, or the unsigned subtraction wraps.
  r.record_length = static_cast<double>(site.acc.size() - 1) * site.summary.dt;
  const std::string stem = "figures/record" + two_digits(site.summary.number) + "_";
  const auto figure = [&](const char* name, const Plot& plot) {
    return Figure{stem + name + ".svg", render_svg(plot, true)};
  };
  // Filled by position, so the order must match the members of RecordFigures.
  r.figures = {
      figure("acceleration", acceleration_plot(site, r.window)),
      figure("velocity", velocity_plot(site, r.window)),
      figure("displacement", displacement_plot(site, r.window)),
      figure("fourier", fourier_plot(site, setup_.ko_b)),
      figure("psa", spectrum_plot(site, setup_.table, setup_.damping, fit, residual_periods_))};
  return r;
}

void ReportBuilder::add_site(int number, const SiteInfo& info,
                             std::span<const SiteAnalysis> records, const PairAnalysis* pair,
                             const ObservedFit* fit) {
  Site s;
  s.number = number;
  s.info = info;
  if (fit) s.fit = *fit;
  // The records of a pair are drawn without the observed spectrum, which is a RotD50 there and
  // appears in the pair's own figure instead.
  for (const SiteAnalysis& r : records)
    s.records.push_back(make_record(r, pair == nullptr ? fit : nullptr));
  // Done once the vector is complete, because label_of uses its size to tell a pair from a single
  // record.
  for (std::size_t k = 0; k < s.records.size(); ++k) s.records[k].label = label_of(s, k);
  if (pair) {
    // The pair, like the fit above, must be in place before the figures are made, as
    // make_pair_figures reads both from the site.
    s.pair = *pair;
    s.pair_figures = make_pair_figures(s);
  }
  sites_.push_back(std::move(s));
}

std::vector<ReportFile> ReportBuilder::files() const {
  std::vector<ReportFile> out;
  for (const Site& s : sites_) {
    for (const Record& r : s.records) {
      const RecordFigures& f = r.figures;
      for (const Figure* w : {&f.acceleration, &f.velocity, &f.displacement, &f.fourier, &f.psa})
        out.push_back({w->file, w->svg});
    }
    if (s.pair_figures)
      for (const Figure* w : {&s.pair_figures->rotd, &s.pair_figures->eas})
        out.push_back({w->file, w->svg});
  }
  // Bias and distance start out empty and are drawn only with observed records, since their plots
  // dereference each site's fit.
  OverallFigures overall{{"figures/all_psa.svg", render_svg(overlay_plot(), true)}, {}, {}};
  if (!observed_.empty()) {
    overall.bias = Figure{"figures/fit_bias.svg", render_svg(bias_plot(), true)};
    overall.distance = Figure{"figures/fit_distance.svg", render_svg(distance_plot(), true)};
  }
  out.push_back({overall.spectra.file, overall.spectra.svg});
  for (const std::optional<Figure>* f : {&overall.bias, &overall.distance})
    if (*f) out.push_back({(*f)->file, (*f)->svg});
  out.push_back({"summary.csv", summary_csv(summary_rows(), setup_.table, setup_.damping)});
  out.push_back({"fas.csv", fas_csv()});
  if (!observed_.empty()) out.push_back({"residuals.csv", residuals_csv()});
  for (const ReportPart& p : parts_) out.insert(out.end(), p.files.begin(), p.files.end());
  // Stays last: the directory writer's rule is that the page is written after the files it goes
  // with.
  out.push_back({"index.html", index_html(overall)});
  return out;
}

}  // namespace velmo
