/*
 * Turns the command's arguments into a report directory and an exit status. report_command parses
 * the options and calls write_report, which reads the records, groups them into sites, analyses
 * the chosen ones and feeds a ReportBuilder, whose files go to the directory in one last step.
 * Errors travel as exceptions: those with a file or line become a ToolError naming it, while other
 * exceptions take their place from `where`, a string that write_report keeps up to date as it
 * works. velmo_report_main adds the checked write to standard output.
 */
#include "report/report_main.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "core/stop.h"
#include "report/amplification_figures.h"
#include "report/ground_motion_maps.h"
#include "report/model_comparison.h"
#include "report/options.h"
#include "report/record_file.h"
#include "report/report_directory.h"
#include "report/report_document.h"
#include "report/report_heading.h"
#include "report/report_text.h"
#include "report/run_map.h"
#include "report/site_analysis.h"
#include "report/site_info.h"
#include "tool/command_main.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

// A site's records are consecutive in the file: they run from first to first + info.components -
// 1.
struct SiteGroup {
  std::size_t first = 0;  // index of its first record
  SiteInfo info;          // info.components records
};

// The sites of the file: from --pairs, run.json or one a record; their names and
// places from --stations, else run.json.
std::vector<SiteGroup> site_groups(const ReportOptions& options, std::size_t records) {
  // Also read when --pairs is given, since it can still lend the sites their names and places.
  const std::optional<RunInfo> run = read_run_json(options.input);
  std::vector<SiteInfo> infos;
  if (options.pairs) {
    if (records % 2 != 0)
      throw InputError(
          0, "--pairs: the file holds an odd number of records (" + std::to_string(records) + ")");
    infos.assign(records / 2, SiteInfo{});
    for (SiteInfo& i : infos) i.components = 2;
    // The option decides the grouping and run.json only describes the sites, so its own component
    // counts are overwritten with 2. The sites are matched by position, which needs equal numbers:
    // 6 records make 3 pairs, so run.json has to list 3 sites.
    if (run && !run->sites.empty()) {
      if (run->sites.size() != infos.size())
        throw SiteFileError(run->file, 0,
                            "lists " + std::to_string(run->sites.size()) +
                                " sites, but --pairs makes " + std::to_string(infos.size()) +
                                " of the " + std::to_string(records) + " records");
      for (std::size_t k = 0; k < infos.size(); ++k) {
        infos[k] = run->sites[k];
        infos[k].components = 2;
      }
    }
  } else if (run && !run->sites.empty()) {
    std::size_t total = 0;
    for (const SiteInfo& i : run->sites) total += static_cast<std::size_t>(i.components);
    // The listed components have to add up to the records of the file. Only a stopped run may list
    // more than the file holds; listing fewer is an error even then, because some records would
    // belong to no site.
    if (total != records && !(run->stopped && total > records))
      throw SiteFileError(run->file, 0,
                          "lists sites of " + std::to_string(total) + " records, but " +
                              options.input + " holds " + std::to_string(records));
    // A stopped run's file ends at its last complete record: the sites it reached.
    std::size_t covered = 0;
    // i is a copy, as its component count may be cut. With 3 records and three sites of 2, the
    // first site takes 2, the second is cut to 1 and the loop ends before the third. For a
    // complete run nothing is cut.
    for (SiteInfo i : run->sites) {
      if (covered == records) break;
      i.components = static_cast<int>(std::min<std::size_t>(i.components, records - covered));
      covered += static_cast<std::size_t>(i.components);
      infos.push_back(i);
    }
  } else {
    // Neither --pairs nor a site list: each record gets a SiteInfo with its default values.
    infos.assign(records, SiteInfo{});
  }
  // The station list describes sites, not records: 6 records in pairs need 3 stations. It is
  // matched by position.
  if (!options.stations.empty()) {
    const std::vector<SiteInfo> stations = read_stations_csv(options.stations);
    if (stations.size() != infos.size())
      throw SiteFileError(options.stations, 0,
                          "lists " + std::to_string(stations.size()) + " sites, the report has " +
                              std::to_string(infos.size()));
    for (std::size_t k = 0; k < infos.size(); ++k) {
      // The station replaces all of the site's info, so the component count found above is saved
      // and put back; without it the grouping below would go wrong.
      const int components = infos[k].components;
      infos[k] = stations[k];
      infos[k].components = components;
    }
  }
  // first is the running sum of the component counts: sites of 2, 1 and 2 records start at indices
  // 0, 2 and 3.
  std::vector<SiteGroup> groups;
  std::size_t first = 0;
  for (const SiteInfo& i : infos) {
    groups.push_back({first, i});
    first += static_cast<std::size_t>(i.components);
  }
  return groups;
}

// The observed records, each error naming the observed file.
std::vector<WaveRecord> read_observed(const std::string& path, std::size_t records) {
  std::vector<WaveRecord> observed;
  // An InputError carries a line but no file, and report_command would set it against the input
  // file, so it is given the observed path here. A SiteFileError already names its file and passes
  // through unchanged.
  try {
    observed = read_waveform_file(path);
  } catch (const SiteFileError&) {
    throw;
  } catch (const InputError& e) {
    throw SiteFileError(path, e.line, e.what());
  }
  // Observed and synthetic records are compared by position in their files, so one missing record
  // would shift all that follow.
  if (observed.size() != records)
    throw SiteFileError(path, 0,
                        "holds " + std::to_string(observed.size()) +
                            " records, one for each of the " + std::to_string(records) +
                            " synthetic records was expected");
  return observed;
}

// Residuals of the observed records against the synthetic ones of a site.
ObservedFit fit_site(const std::vector<WaveRecord>& observed, const SiteGroup& g,
                     std::span<const SiteAnalysis> synthetic, const PairAnalysis* pair,
                     const AnalysisSetup& setup, std::span<const double> periods,
                     const std::string& observed_file) {
  // `pair` is null for a site of one record. Otherwise the site has two, and observed[g.first + 1]
  // exists because read_observed has checked that both files hold the same number of records.
  ObservedFit fit;
  const WaveRecord& o1 = observed[g.first];
  fit.records = std::to_string(o1.number);
  GroundMotionMeasures syn;
  // The observed motion is measured here at `periods`, with the same damping as the synthetic one.
  // The synthetic values are not computed again: values_at takes them from the spectrum already
  // analysed at setup.periods.
  if (pair == nullptr) {
    fit.observed = ground_motion_measures(o1.wave, o1.dt, periods, setup.damping);
    syn.pga = synthetic[0].summary.pga.value;
    syn.pgv = synthetic[0].summary.pgv.value;
    syn.psa = values_at(setup.periods, synthetic[0].psa, periods);
  } else {
    const WaveRecord& o2 = observed[g.first + 1];
    fit.records += "+" + std::to_string(o2.number);
    // pair_measures takes a single interval for both components, so the two must be exactly equal.
    // The message points to the second record's line.
    if (o1.dt != o2.dt)
      throw SiteFileError(observed_file, o2.first_line,
                          "records " + fit.records +
                              " are the components of one site but their sampling intervals "
                              "differ");
    fit.observed = pair_measures(o1.wave, o2.wave, o1.dt, periods, setup.damping);
    syn.pga = pair->pga_rotd50;
    syn.pgv = pair->pgv_rotd50;
    syn.psa = values_at(setup.periods, pair->spectrum.rotd50, periods);
  }
  // The observed value comes first, so a positive residual means that the synthetic motion is too
  // weak: 200 observed against 100 synthetic gives ln 2, about 0.69.
  fit.residuals.pga = log_residual(fit.observed.pga, syn.pga);
  fit.residuals.pgv = log_residual(fit.observed.pgv, syn.pgv);
  for (std::size_t i = 0; i < periods.size(); ++i)
    fit.residuals.psa.push_back(log_residual(fit.observed.psa[i], syn.psa[i]));
  return fit;
}

}  // namespace

namespace {

// The measures a map shows of one site, with whose record gave its phase (run.json).
SiteMapMeasures map_measures_of(const SiteInfo& info, std::span<const SiteAnalysis> records,
                                double damping, const RunSite* run_site) {
  SiteMapMeasures m = site_map_measures(info, records, damping);
  // Without a matching site in run.json the phase fields keep what site_map_measures gave them.
  if (run_site) {
    m.phase_from = run_site->phase_from;
    m.phase_from_km = run_site->phase_from_km;
  }
  return m;
}

// The report of `options` into its directory; `where` follows what is being read or
// written, for the message of a failure without a place of its own.
// `shown`: how the report names its input ("" = as given, and the marker its absolute
// path).
void write_report(const ReportOptions& options, const std::string& shown, std::string& where) {
    const std::vector<WaveRecord> records = read_waveform_file(options.input);
    const int count = static_cast<int>(records.size());
    // Checked before any analysis, so that a wrong number fails at once instead of being passed
    // over by the search in the loop below.
    for (int n : options.sites)
      if (n > count)
        throw InputError(0, "--sites: record " + std::to_string(n) +
                                " does not exist (the file holds " + std::to_string(count) + ")");
    const std::vector<SiteGroup> groups = site_groups(options, records.size());
    std::vector<WaveRecord> observed;
    if (!options.observed.empty()) observed = read_observed(options.observed, records.size());
    // The highest Nyquist frequency of the file, 0.5 / dt: records at 0.01 s and 0.005 s give 50
    // and 100 Hz, so 100 is used. One setup serves all records, including those that --sites
    // leaves out.
    double highest = 0.0;
    for (const WaveRecord& r : records) highest = std::max(highest, 0.5 / r.dt);
    const AnalysisSetup setup =
        analysis_setup(options.periods, options.damping, options.ko_b, highest);
    const std::string input_name = shown.empty() ? options.input : shown;
    ReportBuilder builder(input_name, setup, count, options.observed);
    // `run` points into run_info, which therefore has to live until the last use of `run` below.
    // It is null without run.json, and each use has to allow for that.
    const std::optional<RunInfo> run_info = read_run_json(options.input);
    const RunJson* run = run_info ? &run_info->json : nullptr;
    builder.set_heading(report_heading_html(run, input_name));
    // The presence of run.json alone marks the records as synthetic, which adds the second title
    // column to the page.
    builder.set_synthetic(run != nullptr);
    if (std::optional<ReportPart> map = run ? run_map_part(*run) : std::nullopt) builder.add_part(*map);
    std::optional<ModelComparison> comparison =
        model_comparison_of(options, run, run_info ? run_info->file : "");
    MapLayer map_layer;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const SiteGroup& group = groups[g];
      const std::size_t n = static_cast<std::size_t>(group.info.components);
      // One chosen record brings in its whole site: with pairs, --sites 3 shows records 3 and 4.
      // An empty list selects everything. binary_search needs options.sites in ascending order.
      bool listed = options.sites.empty();
      for (std::size_t k = 0; k < n; ++k)
        listed = listed || std::binary_search(options.sites.begin(), options.sites.end(),
                                              records[group.first + k].number);
      if (!listed) continue;
      std::vector<SiteAnalysis> analyses;
      for (std::size_t k = 0; k < n; ++k) {
        const WaveRecord& r = records[group.first + k];
        where = options.input + ":" + std::to_string(r.first_line);
        // `where` now names this record's line, for a failure that carries no place itself. It
        // keeps that value through the pair, fit and map steps, so an error there is reported at
        // the site's last record.
        analyses.push_back(analyse_record(r, setup));
      }
      std::optional<PairAnalysis> pair;
      if (n == 2) pair = analyse_pair(analyses[0], analyses[1], setup);
      std::optional<ObservedFit> fit;
      if (!observed.empty())
        fit = fit_site(observed, group, analyses, pair ? &*pair : nullptr, setup,
                       builder.residual_periods(), options.observed);
      // The number is the site's position among all groups, not among those shown: if only the
      // third site is chosen it is still site 3. A missing pair or fit is passed as null.
      builder.add_site(static_cast<int>(g) + 1, group.info, analyses, pair ? &*pair : nullptr,
                       fit ? &*fit : nullptr);
      // Group g matches site g of run.json, because the groups were built in that order; the bound
      // covers a run.json that lists no sites.
      map_layer.sites.push_back(map_measures_of(group.info, analyses, setup.damping,
                                                run && g < run->sites.size() ? &run->sites[g] : nullptr));
      if (comparison)
        comparison->add_site(group.info.name.empty() ? site_title(analyses[0].summary) : group.info.name,
                             run && g < run->sites.size() ? &run->sites[g] : nullptr, analyses,
                             pair ? &*pair : nullptr);
    }
    // The comparison and the maps gather their sites in the loop, so their parts can be made only
    // after it.
    if (comparison) builder.add_part(comparison->part());
    if (std::optional<ReportPart> amplification = run ? amplification_part(*run) : std::nullopt)
      builder.add_part(*amplification);
    if (std::optional<ReportPart> maps =
            ground_motion_maps_part({map_layer}, run && run->source ? &*run->source : nullptr))
      builder.add_part(*maps);
    where = options.out;
    // The error code form does not throw: if the absolute path cannot be found, the path as given
    // is used. A name passed in `shown` wins over both.
    std::error_code ec;
    const std::filesystem::path source = std::filesystem::absolute(options.input, ec);
    const std::string named = !shown.empty() ? shown
                              : ec           ? options.input
                                             : source.lexically_normal().string();
    write_report_directory(options.out, named, builder.files());
}

// A line of 0 means that the error concerns the whole file: "a.txt:12: what" with a line, "a.txt:
// what" without.
std::string located(const std::string& file, long line, const std::string& what) {
  return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what;
}

// The command: its options, the report, the path of its index page on `out`.
int report_command(const std::vector<std::string>& args, const std::string& input_name,
                   std::ostream& out, std::ostream& err, const std::string& program) {
  return command_main(program, err, [&] {
    const ReportOptions options = parse_report_options(args, program, out);
    if (options.help) return 0;
    // Declared outside the try block so that the last handler can read what write_report set
    // before it failed.
    std::string where = options.input;
    // The order of the handlers matters: a ToolError already has its final text and must pass
    // unchanged, and the general std::exception has to come last or it would catch the others.
    try {
      write_report(options, input_name, where);
    } catch (const ToolError&) {
      throw;
    } catch (const SiteFileError& e) {
      throw ToolError(located(e.file, e.line, e.what()));
    } catch (const InputError& e) {
      throw ToolError(located(options.input, e.line, e.what()));
    } catch (const std::exception& e) {
      throw ToolError(where + ": " + e.what());
    }
    // If no absolute path can be formed, the path is printed as given. Normalising removes "." and
    // "..": "/work/./out" gives "/work/out/index.html".
    std::error_code ec;
    std::filesystem::path index = std::filesystem::absolute(options.out, ec);
    if (ec) index = options.out;
    out << (index.lexically_normal() / "index.html").string() << "\n";
    return 0;
  });
}

}  // namespace

int run_velmo_report(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::string& program) {
  // An empty name means that the report calls its input by the path given in the options.
  return report_command(args, "", out, err, program);
}

int run_velmo_report(const std::vector<std::string>& args, const std::string& input_name,
                     std::ostream& out, std::ostream& err) {
  return report_command(args, input_name, out, err, "velmo-report");
}

int velmo_report_main(const std::vector<std::string>& args, const std::string& program) {
  // command_main ignores SIGPIPE: a reader that went away is a write error (EPIPE).
  return command_main(program, [&] {
    // The text is collected first, so that one checked write below covers all of it, the help
    // included. By then the report is already in place, and a failed write does not undo it.
    std::ostringstream out;
    const int status = run_velmo_report(args, out, std::cerr, program);
    const std::string text = out.str();
    // Cleared so that an old error is not blamed on this write; if it is still 0 after a failure,
    // the message falls back to "write failed".
    errno = 0;
    // stdout is buffered, so a full device may show up only at the flush; checking fwrite alone
    // would miss it.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      // Saved at once, since the calls that build the message may change errno.
      const int error = errno;
      throw ToolError(std::string("standard output: ") +
                          (error ? std::strerror(error) : "write failed"),
                      kExitFailed);
    }
    return status;
  });
}

int velmo_report_main(const std::vector<std::string>& args) {
  return velmo_report_main(args, "velmo report");
}

}  // namespace velmo
