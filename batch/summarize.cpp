/*
 * Turns the finished runs of a batch into per-site spreads and writes them as CSV tables and an
 * HTML page with plots and maps. Control runs in one line through summarize_main: list the runs,
 * read each finished one's figures, group them by site, take percentiles, then write. PSA values
 * travel as plain vectors whose index is the position in summary_periods(), and model medians as
 * vectors with PGA at 0, PGV at 1 and PSA from 2. Those index rules tie the reading, the tables
 * and the plots together, so a change to one needs the others changed too.
 */
#include "batch/summarize.h"
#include "batch/measures_figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <map>
#include <set>
#include <sstream>

#include "cli/command_line.h"
#include "tool/tool_error.h"
#include "tool/command_main.h"
#include "tool/constants.h"
#include "tool/csv_rows.h"
#include "tool/number_text.h"
#include "tool/run_json.h"
#include "batch/model_medians.h"
#include "batch/study_description.h"
#include "report/page_style.h"
#include "tool/marked_directory.h"
#include "report/ground_motion_maps.h"
#include "report/periods.h"
#include "report/record_file.h"
#include "report/site_analysis.h"
#include "report/svg_plot.h"

namespace velmo {

namespace fs = std::filesystem;


// Interpolates linearly between neighbouring ranks. For 10, 20, 30, 40, 50 and p = 0.16, h is
// 0.64, so the result is 10 + 0.64 × 10 = 16.4. The values must be in ascending order and there
// must be at least one: with none, size() - 1 wraps around.
double percentile(std::span<const double> sorted, double p) {
  const double h = p * static_cast<double>(sorted.size() - 1);
  const std::size_t lo = static_cast<std::size_t>(std::floor(h));
  // Covers a single value and p = 1, where there is no upper neighbour to read.
  if (lo + 1 >= sorted.size()) return sorted.back();
  return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[lo + 1] - sorted[lo]);
}

namespace {

// Rounding is for the page alone; the CSV files get their numbers from shortest_text.
std::string shown(double v) {  // four significant digits for the page
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

// The report's default table of periods (velmo-report --periods models).
const std::vector<double>& summary_periods() {
  // Built once and shared, so that index i means the same period in each run's figures, in the
  // spreads and in the plots.
  static const std::vector<double> periods(kModelPeriods.begin(), kModelPeriods.end());
  return periods;
}

}  // namespace

fs::path run_file(const fs::path& dir, const std::string& name) {
  const fs::path p = dir / name;
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link is refused as not regular even when
  // it points to a regular file. With the error code, a missing file comes back as a status and
  // gets the message below.
  const fs::file_status st = fs::symlink_status(p, ec);
  if (!fs::exists(st)) throw ToolError(p.string() + ": no such file");
  if (!fs::is_regular_file(st)) throw ToolError(p.string() + ": not a regular file");
  return p;
}

namespace {

// The name velmo run gives a file that run.json names under `key`: `expected`, or
// the key left out. Any other name is refused: a run's files are in its folder.
void check_run_file_name(const std::string& json_file, const char* key, const std::string& name,
                         const char* expected) {
  // An empty name passes, since leaving the key out is allowed.
  if (!name.empty() && name != expected)
    throw ToolError(json_file + ": " + key + ": " + quoted_value(name) + ": \"" + expected +
                    "\" (in the run's folder) was expected");
}

// A site named twice in run.json would count twice in every spread.
void check_site_names(const std::string& json_file, const std::vector<RunSite>& sites) {
  std::map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    if (sites[i].name.empty())
      throw ToolError(json_file + ": sites[" + std::to_string(i) + "].name: a site without a name");
    // emplace leaves an existing entry alone, so it->second is still the index of the first site
    // with that name, which the message needs.
    if (auto [it, fresh] = seen.emplace(sites[i].name, i); !fresh)
      throw ToolError(json_file + ": sites[" + std::to_string(i) + "].name: " +
                      quoted_value(sites[i].name) + " is also sites[" + std::to_string(it->second) +
                      "]");
  }
}

}  // namespace

// Gives one entry per site in run.json's order, or throws. The names are checked first, because
// the callers group by site name.
std::vector<SiteFigures> run_figures(const fs::path& dir) {
  const std::string json_file = run_file(dir, "run.json").string();
  const RunJson run = read_run_json_file(json_file);
  if (run.sites.empty()) throw ToolError(json_file + ": sites: no site");
  check_site_names(json_file, run.sites);
  check_run_file_name(json_file, "records", run.records, "records.dat");
  check_run_file_name(json_file, "measures", run.measures, "measures.csv");
  std::error_code ec;
  // Measures are used when run.json names them, or when only measures.csv is present. With both
  // files and no named measures, the records are used. With neither, the call goes on to run_file,
  // which reports records.dat as missing.
  if (!run.measures.empty() ||
      (!fs::exists(fs::symlink_status(dir / "records.dat", ec)) &&
       fs::exists(fs::symlink_status(dir / "measures.csv", ec))))
    return measures_figures(dir, run, json_file);
  const fs::path records_file = run_file(dir, "records.dat");
  std::vector<WaveRecord> waves;
  try {
    waves = read_waveform_file(records_file.string());
  } catch (const InputError& e) {
    // InputError is caught apart because it carries the line number, which the general handler
    // below could not give.
    throw ToolError(records_file.string() + ":" + std::to_string(e.line) + ": " + e.what());
  } catch (const std::exception& e) {
    throw ToolError(records_file.string() + ": " + e.what());
  }
  std::vector<SiteFigures> out;
  // Index of the first record not yet used. Records are matched to sites by position alone: sites
  // with 1, 2 and 1 components start at records 0, 1 and 3.
  std::size_t next = 0;
  for (const RunSite& s : run.sites) {
    SiteFigures f;
    f.site = s.name;
    f.distance_km = s.distance_km;
    const int components = s.components;
    // Must come before the indexing below, which reads waves[next] and, for a pair, waves[next +
    // 1].
    if (next + static_cast<std::size_t>(components) > waves.size())
      throw ToolError(records_file.string() + ": holds " + std::to_string(waves.size()) +
                       " records, fewer than run.json's sites");
    const WaveRecord& first = waves[next];
    GroundMotionMeasures m;
    if (components == 1) {
      m = ground_motion_measures(first.wave, first.dt, summary_periods(), kDefaultDamping);
    } else {
      // The pair is handed over with a single sampling interval, the first one's, so both
      // components must share it and have the same length.
      const WaveRecord& second = waves[next + 1];
      if (first.dt != second.dt || first.wave.size() != second.wave.size())
        throw ToolError(records_file.string() + ": site " + f.site +
                         ": its two components differ in sampling interval or length");
      m = pair_measures(first.wave, second.wave, first.dt, summary_periods(), kDefaultDamping);
    }
    bool finite = std::isfinite(m.pga) && std::isfinite(m.pgv);
    for (double v : m.psa) finite = finite && std::isfinite(v);
    // A NaN has no place in an ordering, so letting one through would break the sort that the
    // percentiles rest on.
    if (!finite)
      throw ToolError(records_file.string() + ": site " + one_line(f.site) +
                      ": its records give values that are not finite numbers");
    f.pga = m.pga;
    f.pgv = m.pgv;
    f.psa = std::move(m.psa);
    f.models = site_model_medians(run, s, summary_periods());
    // Moves past this site's records only after they were used; an early exit from the loop body
    // must not skip it, or later sites would read the wrong records.
    next += static_cast<std::size_t>(components);
    out.push_back(std::move(f));
  }
  return out;
}

// Collecting the names in a set gives the runs in name order, whatever the order of the scenario
// list, and no name twice.
std::vector<RunEntry> batch_runs(const fs::path& out) {
  std::set<std::string> names;
  for (const BatchScenario& s : read_scenario_list(out / ".batch" / "scenarios.txt"))
    names.insert(s.name);
  std::error_code ec;
  // Used only when the list gives no names. Folders starting with "." are passed over, which
  // leaves out .batch, and a folder counts only if it holds a run.json or an error.txt. If the
  // directory cannot be opened, the loop has nothing to visit and the result is empty.
  if (names.empty())  // a batch put together by hand: its run folders
    for (const fs::directory_entry& e : fs::directory_iterator(out, ec)) {
      const std::string n = e.path().filename().string();
      if (!n.empty() && n[0] != '.' && e.is_directory() &&
          (fs::exists(e.path() / "run.json") || fs::exists(e.path() / "error.txt")))
        names.insert(n);
    }
  std::vector<RunEntry> runs;
  // The parsed run.json is thrown away; the call is there for the exception. A run with an
  // error.txt is not parsed here and takes its state from run_status.
  for (const std::string& n : names) {
    // A run.json that is not what velmo run writes is refused, not taken as a failed run.
    if (!fs::exists(out / n / "error.txt", ec) &&
        fs::exists(fs::symlink_status(out / n / "run.json", ec)))
      read_run_json_file(run_file(out / n, "run.json").string());
    runs.push_back({n, run_status(out / n)});
  }
  return runs;
}

namespace {

struct Spread {
  std::size_t runs = 0;
  double median = 0, p16 = 0, p84 = 0;
};

// Takes its own copy, so the caller's order is kept. The vector must not be empty, as percentile
// needs a value; callers whose values may be missing test for that first.
Spread spread_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.size(), percentile(v, 0.5), percentile(v, 0.16), percentile(v, 0.84)};
}

// The index in psa is that of summary_periods(). In models the outer index is the model and the
// inner one the measure, shifted by two for PSA: models[0][2] is the first model's median at the
// first period.
struct SiteSpread {
  std::string name;
  double distance_km = 0;
  Spread pga, pgv;
  std::vector<Spread> psa;
  std::vector<std::vector<double>> models;  // per model: PGA, PGV, PSA…, over the runs
};

// The median over the runs of each model's medians (NaN where no run has one).
std::vector<std::vector<double>> model_spread(const std::vector<SiteFigures>& runs) {
  // Needs at least one run. The first run's vectors set how many measures are read from all the
  // others, so the lengths must agree between runs.
  std::vector<std::vector<double>> out;
  for (std::size_t m = 0; m < summary_model_names().size(); ++m) {
    std::vector<double> medians;
    for (std::size_t i = 0; i < runs.front().models[m].size(); ++i) {
      std::vector<double> v;
      for (const SiteFigures& r : runs)
        if (std::isfinite(r.models[m][i])) v.push_back(r.models[m][i]);
      // The test for empty is needed before spread_of. Runs without this model's median are left
      // out, so the result may rest on fewer runs than the row's count says.
      medians.push_back(v.empty() ? std::nan("") : spread_of(v).median);
    }
    out.push_back(std::move(medians));
  }
  return out;
}

// Each cell brings its own leading comma, and a missing median leaves the cell empty, so later
// columns stay in place: 12.5 and NaN give ",12.5,".
std::string model_cells(const SiteSpread& s, std::size_t measure) {
  std::string cells;
  for (const std::vector<double>& m : s.models)
    cells += "," + (std::isfinite(m[measure]) ? shortest_text(m[measure]) : std::string());
  return cells;
}

// The head of the page: the study's scenario, Mw, what was varied and how its runs went.
void write_study_head(std::ostream& o, const StudyDescription& study,
                      const std::vector<RunEntry>& runs) {
  o << "<h1>Batch summary" << (study.title.empty() ? "" : ": " + xml_escape(study.title))
    << "</h1>\n<p class=\"meta\">";
  // Testing mw_low is enough, as describe_study sets both ends together. Equal ends are shown as
  // one number.
  if (study.mw_low)
    o << "Mw " << shown(*study.mw_low)
      << (*study.mw_high > *study.mw_low ? " to " + shown(*study.mw_high) : std::string()) << "; ";
  o << study.finished << " of " << study.runs << (study.runs == 1 ? " run" : " runs")
    << " finished.</p>\n";
  if (!study.arithmetic.empty()) {
    o << "<p class=\"meta\">Arithmetic of the finished runs:";
    // The first key is recognised by its name, which works because the keys of a map are unique.
    for (const auto& [name, count] : study.arithmetic)
      o << (name == study.arithmetic.begin()->first ? " " : ", ") << xml_escape(name) << " "
        << count;
    o << ".</p>\n";
  }
  o << "<p class=\"meta\">Varied: ";
  if (study.varied.empty()) o << "nothing that the runs or a variations.csv show";
  for (std::size_t i = 0; i < study.varied.size(); ++i)
    o << (i ? "; " : "") << xml_escape(study.varied[i]);
  o << (study.varied_from.empty() ? " (from the runs' run.json)"
                                  : " (" + xml_escape(study.varied_from) + ")")
    << ".</p>\n";
  // The map puts the states in alphabetical order, and a state that no run is in gets no row.
  std::map<std::string, std::vector<std::string>> by_state;
  for (const RunEntry& r : runs) by_state[state_name(r.status.state)].push_back(r.name);
  o << "<table>\n<thead><tr><th class=\"t\">runs</th><th>count</th><th class=\"t\">which</th>"
       "</tr></thead>\n<tbody>\n";
  for (const auto& [state, names] : by_state) {
    o << "<tr><td class=\"t\">" << state << "</td><td>" << names.size() << "</td><td class=\"t\">";
    // Finished runs are only counted; the names are listed for the states someone may have to act
    // on.
    if (state != "finished")
      for (std::size_t i = 0; i < names.size(); ++i) o << (i ? ", " : "") << xml_escape(names[i]);
    if (state == "interrupted") o << ": to be resumed (velmo batch run with --resume runs them again)";
    o << "</td></tr>\n";
  }
  o << "</tbody></table>\n";
}

std::string html_page(const std::vector<SiteSpread>& sites, const std::vector<RunEntry>& runs,
                      const StudyDescription& study) {
  std::ostringstream o;
  o << "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
       "<meta charset=\"utf-8\"/>\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
       "<title>Batch summary"
    << (study.title.empty() ? "" : ": " + xml_escape(study.title)) << "</title>\n<style>\n"
    << page_style_css() << "</style>\n</head>\n<body>\n";
  write_study_head(o, study, runs);
  o << "<p class=\"meta\">Median and 16th–84th percentiles over the finished runs; PSA at 5 % "
       "damping. Units: cm/s² (PGA, PSA), cm/s (PGV). Each model's median is the median over "
       "the runs of the model's median at the run's Mw and the site's distance and Vs30 "
       "(run.json); – where no run has one.</p>\n";
  o << "<nav>";
  // The anchors use the site's position, counted from 1, not its name, so names need no escaping
  // there. The headings further down must number the sites in the same way.
  for (std::size_t k = 0; k < sites.size(); ++k)
    o << "<a href=\"#site-" << k + 1 << "\">" << xml_escape(sites[k].name) << "</a>";
  o << "</nav>\n<h2>PGA against distance</h2>\n";

  Plot d;
  d.id = "pga-distance";
  d.title = "Median PGA against distance";
  d.x_label = "distance (km)";
  d.y_label = "PGA (cm/s²)";
  d.x_scale = d.y_scale = AxisScale::Log;
  d.width = 1040;
  d.height = 360;
  // The points, their bars and the legend in the marks' colour; the names where they fit.
  PlotSeries medians;
  medians.dots = true;
  medians.width = 0;
  medians.color = kMarkColour;
  medians.label = "median over the runs";
  // Holds pointers into sites, which outlives this function's use of them. A site without a finite
  // distance is left out of this plot but still gets its own section.
  std::vector<std::pair<double, const SiteSpread*>> order;
  for (const SiteSpread& s : sites)
    if (std::isfinite(s.distance_km)) order.emplace_back(s.distance_km, &s);
  // Compares the distances only; comparing whole pairs would fall back on the pointers' addresses
  // for sites equally far away.
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [dist, s] : order) {
    medians.x.push_back(dist);
    medians.y.push_back(s->pga.median);
    PlotSeries bar;
    // The bar is a vertical line of two points at the same distance, from the 16th to the 84th
    // percentile.
    bar.x = {dist, dist};
    bar.y = {s->pga.p16, s->pga.p84};
    bar.color = "#888888";
    // Only the first bar has a label, so the legend names the bars once and not once per site.
    if (d.series.empty()) bar.label = "16th to 84th percentile";
    d.series.push_back(bar);
    d.marks.push_back({dist, s->pga.median, s->name});
  }
  // Added after the loop because the label test above relies on an empty series list for the first
  // bar.
  d.series.push_back(medians);
  d.empty_note = "no site distances in run.json";
  o << "<figure>" << render_svg(d, false) << "</figure>\n";

  for (std::size_t k = 0; k < sites.size(); ++k) {
    const SiteSpread& s = sites[k];
    o << "<h2 id=\"site-" << k + 1 << "\">" << xml_escape(s.name) << "</h2>\n<p class=\"meta\">"
      << (std::isfinite(s.distance_km) ? "Distance " + shown(s.distance_km) + " km (median over "
                                                                                "the runs). "
                                       : std::string())
      << "</p>\n<table>\n<thead><tr><th class=\"t\">measure</th><th>runs</th><th>median</th>"
         "<th>p16</th><th>p84</th>";
    for (const std::string& m : summary_model_names()) o << "<th>" << m << " median</th>";
    o << "</tr></thead>\n<tbody>\n";
    // The third argument is the measure's index in each model's vector: 0 for PGA, 1 for PGV. It
    // must match the label, as nothing else ties the two together.
    auto row = [&](const std::string& label, const Spread& v, std::size_t measure) {
      o << "<tr><td class=\"t\">" << label << "</td><td>" << v.runs << "</td><td>" << shown(v.median)
        << "</td><td>" << shown(v.p16) << "</td><td>" << shown(v.p84) << "</td>";
      for (const std::vector<double>& m : s.models)
        o << "<td>" << (std::isfinite(m[measure]) ? shown(m[measure]) : "–") << "</td>";
      o << "</tr>\n";
    };
    row("PGA (cm/s²)", s.pga, 0);
    row("PGV (cm/s)", s.pgv, 1);
    o << "</tbody></table>\n";
    Plot p;
    p.id = "psa" + std::to_string(k + 1);
    p.title = s.name + ": PSA, 5 % damping";
    p.x_label = "period (s)";
    p.y_label = "PSA (cm/s²)";
    p.x_scale = p.y_scale = AxisScale::Log;
    PlotSeries med, lo, hi;
    med.label = "median";
    lo.label = "16th percentile";
    hi.label = "84th percentile";
    lo.dash = hi.dash = "5,3";
    lo.color = hi.color = "#c0392b";
    med.dots = true;
    // Indexes s.psa by period; site_spreads fills exactly one spread per entry of
    // summary_periods().
    for (std::size_t i = 0; i < summary_periods().size(); ++i) {
      for (PlotSeries* ps : {&med, &lo, &hi}) ps->x.push_back(summary_periods()[i]);
      med.y.push_back(s.psa[i].median);
      lo.y.push_back(s.psa[i].p16);
      hi.y.push_back(s.psa[i].p84);
    }
    p.series = {lo, hi, med};
    // The colours repeat after three models: the fourth would get the first one's again.
    const char* model_colors[] = {"#2e8b57", "#8e44ad", "#d35400"};
    for (std::size_t m = 0; m < s.models.size(); ++m) {  // the models' medians, where they have one
      PlotSeries model;
      model.label = summary_model_names()[m] + " median";
      model.color = model_colors[m % 3];
      model.dash = "2,2";
      for (std::size_t i = 0; i < summary_periods().size(); ++i) {
        // The shift by two steps over PGA and PGV. A period without a median adds no point to the
        // curve.
        if (!std::isfinite(s.models[m][2 + i])) continue;
        model.x.push_back(summary_periods()[i]);
        model.y.push_back(s.models[m][2 + i]);
      }
      // A model without a single value is not added, so it does not appear in the legend either.
      if (!model.x.empty()) p.series.push_back(model);
    }
    o << "<figure>" << render_svg(p, false) << "</figure>\n";
  }
  o << "</body>\n</html>\n";
  return o.str();
}

}  // namespace

namespace {

struct SummarizeArgs {
  std::string out;  // the batch's OUT
  std::string dir;  // where the summary goes
};

// nullopt where --help was printed.
std::optional<SummarizeArgs> summarize_args(const std::vector<std::string>& args) {
  SummarizeArgs a;
  CommandLine cli("velmo batch summarize",
                  "The median and the 16th and 84th percentiles of PGA, PGV and PSA per site over "
                  "the finished runs of a batch.",
                  "velmo batch summarize study-runs");
  cli.positional("OUT", a.out, "the batch's folder (velmo batch run --out)");
  cli.text("-o,--out", a.dir, "DIR", "where the summary goes; default OUT/summary");
  if (cli.parse(args)) return std::nullopt;
  if (!fs::is_directory(a.out)) throw ToolError(a.out + ": no such directory");
  // The default depends on OUT, so it can be set only after the arguments were parsed.
  if (a.dir.empty()) a.dir = (fs::path(a.out) / "summary").string();
  return a;
}

// The figures of every finished run by site (in the order the sites first come),
// and values.csv.
struct Figures {
  // Kept beside the map because the map sorts by name; the tables and the page follow this order
  // instead. The vectors in by_site may differ in length, as a site has one entry for each
  // finished run that holds it.
  std::vector<std::string> site_order;
  std::map<std::string, std::vector<SiteFigures>> by_site;
  std::string values = "run,site,measure,period_s,value\n";
  std::size_t finished = 0;
};

Figures finished_figures(const std::string& out, const std::vector<RunEntry>& runs) {
  Figures fig;
  for (const RunEntry& r : runs) {
    if (r.status.state != RunState::Finished) continue;
    ++fig.finished;
    // The vector returned lives until the loop ends, and the reference is not const, so each entry
    // can be moved into by_site below.
    for (SiteFigures& f : run_figures(fs::path(out) / r.name)) {
      const std::string prefix = csv_field_text(r.name, ',') + "," + csv_field_text(f.site, ',') + ",";
      // PGA and PGV have no period, so that column stays empty: the measure is followed by two
      // commas.
      fig.values += prefix + "pga,," + shortest_text(f.pga) + "\n";
      fig.values += prefix + "pgv,," + shortest_text(f.pgv) + "\n";
      for (std::size_t i = 0; i < f.psa.size(); ++i)
        fig.values += prefix + "psa," + shortest_text(summary_periods()[i]) + "," +
                      shortest_text(f.psa[i]) + "\n";
      // Must come before the next line, whose operator[] creates the entry; asked afterwards, the
      // map would always have the site and the order would stay empty.
      if (!fig.by_site.count(f.site)) fig.site_order.push_back(f.site);
      fig.by_site[f.site].push_back(std::move(f));
    }
  }
  // Stops here so that the steps after it can count on at least one finished run, and each site on
  // at least one value.
  if (fig.finished == 0) throw ToolError(out + ": no finished run");
  return fig;
}

// The spread of each site's figures over the runs, with summary.csv.
std::vector<SiteSpread> site_spreads(const Figures& fig, std::string& summary) {
  std::vector<SiteSpread> sites;
  summary = "site,measure,period_s,runs,median,p16,p84";
  for (const std::string& m : summary_model_names()) summary += "," + m + "_median";
  summary += "\n";
  // Shared with the lambda below, which moves it on by one with each row. Rows must therefore be
  // written in the order PGA, PGV, then PSA by period, or the model medians land beside the wrong
  // measure.
  std::size_t measure = 0;  // PGA, PGV, PSA… of the site
  const SiteSpread* site_now = nullptr;
  auto line = [&](const std::string& site, const char* measure_name, const std::string& period,
                  const Spread& s) {
    summary += csv_field_text(site, ',') + "," + measure_name + "," + period + "," +
               std::to_string(s.runs) + "," + shortest_text(s.median) + "," +
               shortest_text(s.p16) + "," + shortest_text(s.p84) +
               model_cells(*site_now, measure++) + "\n";
  };
  for (const std::string& name : fig.site_order) {
    const std::vector<SiteFigures>& f = fig.by_site.at(name);
    SiteSpread s;
    s.name = name;
    std::vector<double> pga, pgv, dist;
    for (const SiteFigures& x : f) {
      pga.push_back(x.pga);
      pgv.push_back(x.pgv);
      // Runs without a distance for the site are left out of the median distance, but their
      // motions still count.
      if (std::isfinite(x.distance_km)) dist.push_back(x.distance_km);
    }
    // The distance may differ from run to run, so the median stands for the site; NaN marks a site
    // with none and keeps it off the distance plot.
    s.distance_km = dist.empty() ? std::nan("") : spread_of(dist).median;
    s.pga = spread_of(pga);
    s.pgv = spread_of(pgv);
    s.models = model_spread(f);
    // Set only once s.models is filled, since each row reads it. The pointer is good until s is
    // moved away at the end of this pass, and the next pass sets it again.
    site_now = &s;
    // Starts again for each site; without this the second site would read past the end of its
    // model medians.
    measure = 0;
    line(name, "pga", "", s.pga);
    line(name, "pgv", "", s.pgv);
    for (std::size_t i = 0; i < summary_periods().size(); ++i) {
      std::vector<double> v;
      for (const SiteFigures& x : f) v.push_back(x.psa[i]);
      // Stored before its row is written, because the row takes the spread from s.psa.back().
      s.psa.push_back(spread_of(v));
      line(name, "psa", shortest_text(summary_periods()[i]), s.psa.back());
    }
    sites.push_back(std::move(s));
  }
  return sites;
}

// The maps of the study's median and 84th percentile of PGA, PGV and PSA at 0.3, 1 and
// 3 s (report/ground_motion_maps.h): the sites placed, and the fault drawn, from the
// first finished run's run.json.
std::optional<ReportPart> study_maps(const std::string& out, const std::vector<RunEntry>& runs,
                                     const std::vector<SiteSpread>& sites) {
  const auto first = std::find_if(runs.begin(), runs.end(), [](const RunEntry& r) {
    return r.status.state == RunState::Finished;
  });
  // Gives no maps when no run has finished; summarize_main has already thrown in that case.
  if (first == runs.end()) return std::nullopt;
  const RunJson run = read_run_json_file((fs::path(out) / first->name / "run.json").string());
  std::map<std::string, LonLat> places;
  // Places come from one run only, so a site that run does not have stays without a position.
  for (const RunSite& s : run.sites) places[s.name] = {s.longitude, s.latitude};
  std::vector<std::size_t> at_period;  // kMapPeriods' index in summary_periods()
  for (double t : kMapPeriods) {
    // Compares doubles exactly, which holds only if both lists have the same literal values. A
    // period not found gives an index equal to the size, and the test further down then puts NaN
    // in its place.
    const auto it = std::find(summary_periods().begin(), summary_periods().end(), t);
    at_period.push_back(static_cast<std::size_t>(it - summary_periods().begin()));
  }
  MapLayer median{"median", "median", {}}, p84{"84th percentile", "p84", {}};
  for (const SiteSpread& s : sites) {
    SiteMapMeasures m, h;
    m.name = h.name = s.name;
    const auto place = places.find(s.name);
    // A site without a place keeps its measures but gets NaN coordinates; it is not dropped from
    // the layers.
    m.at = h.at = place == places.end() ? LonLat{std::nan(""), std::nan("")} : place->second;
    m.pga = s.pga.median, h.pga = s.pga.p84;
    m.pgv = s.pgv.median, h.pgv = s.pgv.p84;
    // Takes the first three entries of at_period, so kMapPeriods must hold at least three.
    for (std::size_t i = 0; i < 3; ++i) {
      const bool has = at_period[i] < s.psa.size();
      m.psa[i] = has ? s.psa[at_period[i]].median : std::nan("");
      h.psa[i] = has ? s.psa[at_period[i]].p84 : std::nan("");
    }
    median.sites.push_back(m);
    p84.sites.push_back(h);
  }
  // The pointer leads into the local run, so it is good only for this call; null stands for a
  // run.json without a source.
  return ground_motion_maps_part({median, p84}, run.source ? &*run.source : nullptr);
}

std::string runs_text(const std::vector<RunEntry>& runs) {
  // The detail may be free text from error.txt, so like the name it goes through csv_field_text;
  // state_name's fixed words are written as they are.
  std::string text = "run,status,detail\n";
  for (const RunEntry& r : runs)
    text += csv_field_text(r.name, ',') + "," + state_name(r.status.state) + "," +
            csv_field_text(r.status.detail, ',') + "\n";
  return text;
}

// Each run that did not finish gets its own line with its state, before the line with the totals
// and the page's path.
void tell_summary(const std::vector<RunEntry>& runs, std::size_t finished, const std::string& dir) {
  std::size_t not_finished = 0;
  for (const RunEntry& r : runs)
    if (r.status.state != RunState::Finished) {
      ++not_finished;
      std::cout << "velmo batch summarize: " << r.name << ": " << status_text(r.status) << '\n';
    }
  std::cout << "velmo batch summarize: " << finished << " runs finished, " << not_finished
            << " not; " << (fs::path(dir) / "index.html").string() << '\n';
}

}  // namespace

int summarize_main(const std::vector<std::string>& args) {
  return command_main("velmo batch summarize", std::cerr, [&] {
    const std::optional<SummarizeArgs> options = summarize_args(args);
    if (!options) return 0;
    const SummarizeArgs& a = *options;
    // The order of these steps matters: finished_figures throws when nothing finished, and
    // site_spreads needs its result and fills the summary text as it goes.
    const std::vector<RunEntry> runs = batch_runs(a.out);
    const Figures fig = finished_figures(a.out, runs);
    std::string summary;
    const std::vector<SiteSpread> sites = site_spreads(fig, summary);
    // Opened only after the figures were read and the spreads taken, so a run that is refused or a
    // batch without a finished run ends the command before this directory is touched.
    MarkedDirectory target(output_target(a.dir), ".velmo-summary",
                           "velmo batch summarize output directory", "velmo batch summarize");
    target.write("summary.csv", summary);
    target.write("values.csv", fig.values);
    target.write("runs.csv", runs_text(runs));
    std::string page = html_page(sites, runs, describe_study(a.out, runs));
    if (const std::optional<ReportPart> maps = study_maps(a.out, runs, sites)) {
      for (const ReportFile& f : maps->files) target.write(f.name, f.content);
      // html_page closes the body at its very end, so the last match is the real closing tag and
      // the maps come after the last site. This has to be done before index.html is written.
      page.insert(page.rfind("</body>"), maps->html);
    }
    target.write("index.html", page);
    // Comes after all the writes, and the message follows it, so the page's path is told only once
    // commit has returned without an exception.
    target.commit();
    tell_summary(runs, fig.finished, a.dir);
    return 0;
  });
}

}  // namespace velmo
