#include "scenario/run_scenario.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "cli/command_line.h"
#include "core/console.h"
#include "core/stop.h"
#include "formats/export_records.h"
#include "formats/run_export_headers.h"
#include "report/report_main.h"
#include "records/waveform_layout.h"
#include "run/parameter_file.h"
#include "run/synthesis.h"
#include "run/thread_count.h"
#include "scenario/fixed_columns.h"
#include "scenario/legacy_files.h"
#include "scenario/progress.h"
#include "scenario/run_metrics.h"
#include "scenario/run_table.h"
#include "scenario/run_exports.h"
#include "scenario/scenario.h"
#include "scenario/scenario_inputs.h"
#include "scenario/kept_measures.h"
#include "scenario/paged_report.h"
#include "scenario/phase_donors.h"
#include "scenario/sha256.h"
#include "scenario/site_batches.h"
#include "scenario/site_distance.h"
#include "scenario/value_warnings.h"
#include "scenario/site_places.h"
#include "tool/atomic_file.h"
#include "tool/command_main.h"
#include "tool/constants.h"
#include "tool/interruption.h"
#include "tool/arithmetic_mode.h"
#include "tool/keep_mode.h"
#include "tool/marked_directory.h"
#include "tool/run_json.h"
#include "tool/same_file.h"
#include "tool/temporaries.h"
#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

std::string utc_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Redirects the synthesis's console lines (a stop's message) for the scope.
class ConsoleCapture {
 public:
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  ConsoleRedirect redirect_{text_};
};

// An output file opened for the synthesis's unit 102.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    if (!file_) throw system_failure(path, "create", errno);
  }
  ~OutputFile() {
    if (file_) std::fclose(file_);
  }
  std::FILE* get() const { return file_; }
  bool close() {  // false (errno set) when a write or the close failed
    const bool written = std::ferror(file_) == 0;
    const int error = errno;
    const bool ok = std::fclose(file_) == 0 && written;
    if (!written) errno = error;
    file_ = nullptr;
    return ok;
  }

 private:
  std::FILE* file_;
};

struct RecordResult {
  bool done = false;
  double pga = 0.0;
  long end = 0;  // where it ends in records.dat
};

struct RunOutcome {
  bool stopped = false;
  int stop_record = 0;  // 1-based, in records.dat's order
  std::string stop_message;
  int threads = 1;
  std::vector<RecordResult> records;  // as ScenarioInputs::records
};

// The medium and the areas as the parameter file's lines would give them if they held
// every value exactly.
ParameterValues parameter_values(const Scenario& s) {
  ParameterValues p;
  p.medium = {s.medium.density, s.medium.shear_velocity, s.medium.q0, s.medium.q_exponent};
  for (const AreaValues& v : s.areas) {
    Area a;
    a.HLON = v.start_longitude;
    a.HLAT = v.start_latitude;
    a.HDEP = v.start_depth;
    a.FLEN = v.length;
    a.FWID = v.width;
    a.HX = v.start_along_strike;
    a.HY = v.start_up_dip;
    a.STRIKE = v.strike;
    a.DIP = v.dip;
    a.M0 = v.moment;
    a.VR = v.rupture_velocity;
    a.TAU = v.rise_time;
    a.TSHIFT = v.start_time;
    a.NL = static_cast<std::int32_t>(v.elements_along_strike);
    a.NW = static_cast<std::int32_t>(v.elements_along_dip);
    a.NSUP = static_cast<std::int32_t>(v.superposition);
    p.areas.push_back(a);
  }
  return p;
}

// fort.4's values of each record, as its line would give them (0.0 for the nonlinear
// correction's when it is off).
std::vector<SiteParameters> site_parameters(const Scenario& s, const ScenarioInputs& inputs) {
  std::vector<SiteParameters> out;
  for (const RecordInputs& in : inputs.records) {
    const SiteValues& site = s.sites[in.site];
    out.push_back({site.level_factor, site.nonlinear ? site.onset : 0.0,
                   site.nonlinear ? site.time_scale : 0.0, site.nonlinear ? site.damping : 0.0});
  }
  return out;
}

// "SITE03" or "SITE03 h2".
std::string record_name(const Scenario& s, const RecordInputs& in) {
  const SiteValues& site = s.sites[in.site];
  const std::string& label = site.components[in.component].label;
  return label.empty() ? site.name : site.name + " " + label;
}

struct BatchValues {
  const std::vector<SiteParameters>& sites;  // every record's, records.dat's order
  const ParameterValues& parameters;
};

// One batch of the run (site_batches.h) on a synthesis of its own; true when the run
// stopped in it.
bool synthesise_batch(const Scenario& s, const ScenarioInputs& inputs, const SiteBatch& batch,
                      const BatchValues& values, OutputFile* out, KeptMeasures* kept,
                      Progress& progress, const SynthesisSettings& settings,
                      RunOutcome& outcome) {
  std::vector<RecordInputs> records = batch_records(s, inputs, batch);
  RunFiles files(kLegacyParameterFile, kLegacyOutputFile);
  if (out) {
    files.nout.attach(out->get());
  } else {
    files.nout.attach_text({});
  }
  std::string fort1, fort2;
  for (RecordInputs& in : records) {
    fort1 += in.amplification_text;
    fort2 += in.record_text;
    std::string().swap(in.amplification_text);
    std::string().swap(in.record_text);
  }
  files.fort1.attach_text(std::move(fort1));
  files.fort2.attach_text(std::move(fort2));
  // The site table as given (every site on the surface).
  SiteTable table;
  table.NSITE = static_cast<std::int32_t>(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const SiteValues& site = s.sites[records[i].site];
    table.SLON[i] = site.longitude;
    table.SLAT[i] = site.latitude;
    table.SDEP[i] = 0.0;
  }
  const auto first = values.sites.begin() + static_cast<std::ptrdiff_t>(batch.first_record);
  const std::vector<SiteParameters> sites(first, first + static_cast<std::ptrdiff_t>(records.size()));
  Synthesis synthesis(files, table, {&values.parameters, &sites}, settings);
  outcome.threads = synthesis.threads();
  for (int i = 1; i <= table.NSITE; ++i) {
    const std::size_t r = batch.first_record + static_cast<std::size_t>(i) - 1;
    stop_if_interrupted();  // between sites: the run's stop point
    try {
      synthesis.site(i);
    } catch (const RunStop& stop) {
      if (stop.status != 0) throw;
      outcome.stopped = true;
      outcome.stop_record = static_cast<int>(r + 1);
      outcome.stop_message = stop.message;
      return true;
    }
    const Series& syn = synthesis.record();
    double peak = 0.0;
    for (std::size_t k = 0; k < syn.size(); ++k) {
      // Inputs within the check's ranges give finite records; should a sample be no number
      // or too large for its columns, the run ends here and nothing is written (no record
      // of NaN or asterisks is ever "finished").
      if (!(std::fabs(syn[k]) <= kLargestSampleValue))
        throw ToolError("site " + std::to_string(inputs.records[r].site + 1) + " (" +
                        one_line(record_name(s, inputs.records[r])) + "): sample " +
                        std::to_string(k + 1) + " of its record is " +
                        (std::isfinite(syn[k]) ? shortest_real(syn[k]) +
                                                     " cm/s², beyond what a record's F15.8 "
                                                     "columns hold"
                                               : "not a finite number (" + shortest_real(syn[k]) + ")") +
                        "; check the scenario's values; nothing written");
      peak = std::max(peak, std::fabs(syn[k]));
    }
    outcome.records[r] = {true, peak, out ? std::ftell(out->get()) : 0L};
    const RecordInputs& in = inputs.records[r];
    const int components = static_cast<int>(s.sites[in.site].components.size());
    if (kept) {
      kept->record_written(s.sites[in.site].name, static_cast<int>(r + 1), in.component,
                           components, files.nout.output());
      files.nout.attach_text({});
    }
    if (in.component + 1 == components) progress.site_done(in.site + 1, s.sites[in.site].name);
  }
  return false;
}

// The console program's site loop in-process: one site of the console program per
// record (a component of a site), on the records of the legacy fort.1 and fort.2 texts,
// with the site table, the medium, the areas and fort.4's values as given; in batches
// of at most the console program's number of sites (site_batches.h), each on a
// synthesis of its own. Records go to `records` or, with `kept` (no records file), to
// the kept measures as they are written.
RunOutcome synthesise(const Scenario& s, const ScenarioInputs& inputs, const std::string& records,
                      KeptMeasures* kept, Progress& progress,
                      const SynthesisSettings& settings) {
  RunOutcome outcome;
  outcome.records.resize(inputs.records.size());
  std::unique_ptr<OutputFile> out;
  if (!kept) out = std::make_unique<OutputFile>(records);
  const ParameterValues parameters = parameter_values(s);
  const std::vector<SiteParameters> all_sites = site_parameters(s, inputs);
  ConsoleCapture console_lines;
  for (const SiteBatch& batch : site_batches(s, kSiteLimit)) {
    if (synthesise_batch(s, inputs, batch, {all_sites, parameters}, out.get(), kept, progress,
                         settings, outcome))
      break;
  }
  if (out && !out->close()) throw system_failure(records, "write", errno);
  return outcome;
}

void write_legacy(const std::string& dir, const LegacyFiles& legacy) {
  fs::create_directory(dir);
  const fs::path d(dir);
  write_file_atomically((d / kLegacyParameterFile).string(), legacy.parameter_file);
  write_file_atomically((d / "fort.1").string(), legacy.fort1);
  write_file_atomically((d / "fort.2").string(), legacy.fort2);
  write_file_atomically((d / "fort.3").string(), legacy.fort3);
  write_file_atomically((d / "fort.4").string(), legacy.fort4);
  write_file_atomically((d / kLegacyAnswers).string(),
                        std::string(kLegacyParameterFile) + "\n" + kLegacyOutputFile + "\n");
}

// The marker of a run's directory and its first line.
constexpr const char* kRunMarker = ".velmo-run";
constexpr const char* kRunKind = "velmo run output directory";

// A site's entry of run.json: its records in records.dat (numbered from 1),
// component 1 then 2.
RunSite run_site(const Scenario& s, const ScenarioInputs& inputs, const RunOutcome& outcome,
                 std::size_t i) {
  const SiteValues& site = s.sites[i];
  RunSite e;
  e.name = site.name;
  e.longitude = site.longitude;
  e.latitude = site.latitude;
  e.distance_km = nearest_area_distance(s.areas, site.longitude, site.latitude);
  e.components = static_cast<int>(site.components.size());
  if (site.phase_from) {
    e.phase_from = site.phase_from->donor;
    e.phase_from_km = site.phase_from->distance_km;
  }
  for (std::size_t r = 0; r < inputs.records.size(); ++r) {
    if (inputs.records[r].site != static_cast<int>(i)) continue;
    const ComponentValues& c = site.components[inputs.records[r].component];
    const RecordResult& result = outcome.records[r];
    RunComponent k;
    if (!c.label.empty()) k.component = c.label;
    k.azimuth = c.azimuth;
    if (inputs.records[r].amplification >= 0) k.amplification = inputs.records[r].amplification;
    if (result.done) {
      k.record = static_cast<int>(r + 1);
      k.pga_cm_s2 = result.pga;
    }
    e.component_records.push_back(k);
    if (result.done && !e.record) e.record = static_cast<int>(r + 1);
    if (result.done && (!e.pga_cm_s2 || result.pga > *e.pga_cm_s2)) e.pga_cm_s2 = result.pga;
  }
  return e;
}

// In file order: the scenario's lines, then the station table's.
void sort_problems(const std::string& scenario, std::vector<ScenarioProblem>& problems) {
  std::stable_sort(problems.begin(), problems.end(),
                   [&](const ScenarioProblem& a, const ScenarioProblem& b) {
                     const bool a_main = a.file == scenario;
                     const bool b_main = b.file == scenario;
                     if (a_main != b_main) return a_main;
                     return a.file == b.file && a.line < b.line;
                   });
}

// run.json holds the site names and the input paths as UTF-8: anything else is
// refused at the check, at the site's definition (the station table's FILE:LINE).
void check_json_texts(const Scenario& s, const ScenarioInputs& inputs,
                      std::vector<ScenarioProblem>& problems) {
  for (const SiteValues& site : s.sites) {
    const std::string why = utf8_problem(site.name);
    if (why.empty()) continue;
    const auto colon = site.origin.rfind(':');
    const std::string file = colon == std::string::npos ? s.file : site.origin.substr(0, colon);
    const int line = colon == std::string::npos ? 1 : std::atoi(site.origin.c_str() + colon + 1);
    problems.push_back({file, line, site.key.empty() ? "name" : site.key + ".name",
                        "not valid UTF-8 (" + why + "); run.json holds names as UTF-8"});
  }
  for (const std::string& f : inputs.files) {
    const std::string path = fs::absolute(f).lexically_normal().string();
    if (utf8_problem(path).empty()) continue;
    problems.push_back({s.file, 1, "", path + ": a path that is not valid UTF-8; run.json "
                                          "holds paths as UTF-8"});
  }
}

RunJson run_record(const Scenario& s, const ScenarioInputs& inputs, const LegacyFiles& legacy,
                   const RunOutcome& outcome, const std::string& start, const std::string& end) {
  RunJson j;
  j.version = VELMO_VERSION;
  j.status = outcome.stopped ? RunStatusKind::Stopped : RunStatusKind::Finished;
  if (outcome.stopped) {
    const RecordInputs& in = inputs.records[outcome.stop_record - 1];
    const ComponentValues& c = s.sites[in.site].components[in.component];
    j.stop = RunStopInfo{in.site + 1,
                         s.sites[in.site].name,
                         c.label.empty() ? std::nullopt : std::optional<std::string>(c.label),
                         outcome.stop_record,
                         outcome.stop_message,
                         outcome.stop_record - 1};
  }
  j.title = s.title;
  j.scenario = {fs::absolute(s.file).lexically_normal().string(), file_sha256(s.file).value_or("")};
  for (std::size_t i = 1; i < inputs.files.size(); ++i) {
    const std::string& f = inputs.files[i];
    j.inputs.push_back({fs::absolute(f).lexically_normal().string(), file_sha256(f).value_or("")});
  }
  j.threads = outcome.threads;
  j.arithmetic = s.output.arithmetic;
  j.start_utc = start;
  j.end_utc = end;
  if (legacy.fits) {
    j.legacy_parameter_file = kLegacyParameterFile;
    j.legacy_answers = kLegacyAnswers;
  } else {
    j.legacy_not_fitting = legacy.not_fitting;
  }
  for (std::size_t i = 0; i < s.sites.size(); ++i) j.sites.push_back(run_site(s, inputs, outcome, i));
  j.warnings = s.warnings;
  j.warnings.insert(j.warnings.end(), inputs.warnings.begin(), inputs.warnings.end());
  for (const AreaValues& a : s.areas) j.area_sizes.push_back({a.size_key, a.size_given, a.moment});
  j.amplifications = inputs.caches->samples.entries();
  return j;
}

// The records in the [output] formats other than "velmo" (records.dat itself), into
// DIR/exports/ after a finished run, with their codes, places, orientations, start and
// event (scenario/run_exports.h). Returns "exports" or "" (none, or a
// failure, which run.json then tells; `write_failed` when a file could not be
// written, a full disk say).
std::string export_records_of(const Scenario& s,
                              const RunOutcome& outcome, const fs::path& dir,
                              const fs::path& final_dir, RunJson& j, std::ostream& err,
                              bool& write_failed) {
  std::vector<std::string> formats;
  for (const std::string& f : s.output.formats) {
    if (f != "velmo") formats.push_back(f);
  }
  if (formats.empty() || outcome.stopped) return {};
  // As run.json keeps them, so that an export of records.dat beside it writes the same.
  ExportOptions options = export_options_of(j);
  options.formats = formats;
  try {
    // Its warnings (a place far from the record's) were told with the scenario's.
    export_records((dir / "records.dat").string(), (dir / "exports").string(), options,
                   (final_dir / "records.dat").string());  // named as it will be once in place
  } catch (const std::exception& e) {
    stop_if_interrupted();  // an interruption is the run's, said once by it
    const ToolError* tool = dynamic_cast<const ToolError*>(&e);
    write_failed = !tool || tool->status() == kExitFailed;
    const std::string why = final_names(e.what());
    err << "velmo run: exports: " << why << '\n';
    j.exports = RunPart{std::nullopt, options.formats, "", why};
    return {};
  }
  j.exports = RunPart{std::string("exports"), options.formats, "", ""};
  return "exports";
}

std::string join_names(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ",") + n;
  return list;
}

// The report of records.dat into DIR/report/; velmo-report's status (run.json tells
// why when it is not 0).
int report_of(const fs::path& dir, const fs::path& final_dir, RunJson& j, std::ostream& err) {
  std::ostringstream report_out, report_err;
  std::vector<std::string> args = {(dir / "records.dat").string(), "--out",
                                   (dir / "report").string()};
  if (!j.gmpe.empty()) args.push_back("--gmpe=" + join_names(j.gmpe));
  const int status =
      run_velmo_report(args, (final_dir / "records.dat").string(), report_out, report_err);
  stop_if_interrupted();  // an interruption is the run's, said once by it
  if (status == 0) {
    j.report = RunPart{std::string("report"), {}, "report/index.html", ""};
    return 0;
  }
  std::string why = final_names(report_err.str());
  if (!why.empty() && why.back() == '\n') why.pop_back();
  j.report = RunPart{std::nullopt, {}, "", why};
  err << why << '\n';
  return status;
}

// 1. The check: the scenario, its inputs, what run.json will hold and the output
// directory, all before anything is computed. Empty when the run may go on.
std::vector<ScenarioProblem> check_run(const RunOptions& options, const Scenario& s,
                                       const ScenarioInputs& inputs, const std::string& target,
                                       std::vector<ScenarioProblem> problems) {
  check_json_texts(s, inputs, problems);
  if (problems.empty()) check_export_identities(s, inputs, problems);
  sort_problems(options.scenario, problems);
  // Blamed on what named the directory: --out, the scenario's key, or the default.
  const auto blame = [&](const std::string& why) {
    if (!options.out.empty()) {
      problems.push_back({"", 0, "--out", target + ": " + why});
    } else if (s.output.directory_line > 0) {
      problems.push_back(
          {options.scenario, s.output.directory_line, "output.directory", target + ": " + why});
    } else {
      problems.push_back({options.scenario, 1, "output",
                          "the default directory " + target + " (give another with --out): " +
                              why});
    }
  };
  if (problems.empty()) {
    if (std::string why = marked_output_refusal(output_target(target), kRunMarker, kRunKind,
                                                "velmo run");
        !why.empty()) {
      blame(why);
    } else if (const std::string input = input_inside(output_target(target), inputs.files);
               !input.empty()) {
      blame("holds the input " + input + ", which replacing it would remove");
    }
  }
  return problems;
}

int refuse_run(const RunOptions& options, const std::vector<ScenarioProblem>& problems,
               std::ostream& err) {
  for (const ScenarioProblem& p : problems) err << p.text() << '\n';
  err << "velmo run: " << problems.size() << " problem" << (problems.size() == 1 ? "" : "s")
      << " in " << options.scenario << "; nothing written\n";
  return kExitRefused;
}

void tell_stop(const Scenario& s, const ScenarioInputs& inputs, const RunOutcome& outcome,
               const fs::path& final_dir, std::ostream& err) {
  const RecordInputs& in = inputs.records[outcome.stop_record - 1];
  const int before = outcome.stop_record - 1;
  err << "velmo run: site " << in.site + 1 << " (" << record_name(s, in)
      << "): " << outcome.stop_message << "; "
      << (before == 0   ? std::string("no record was written before it; see ")
          : before == 1 ? std::string("the record before it is in ")
                        : "the " + std::to_string(before) + " records before it are in ")
      << (final_dir / "records.dat").string() << '\n';
}

void tell_results(const fs::path& final_dir, const LegacyFiles& legacy, bool report,
                  const std::string& exports, std::ostream& out) {
  out << "records: " << (final_dir / "records.dat").string() << '\n';
  out << "run.json: " << (final_dir / "run.json").string() << '\n';
  if (report) out << "report: " << (final_dir / "report" / "index.html").string() << '\n';
  if (!exports.empty()) out << "exports: " << (final_dir / exports).string() << '\n';
  if (legacy.fits) {
    out << "legacy files: " << (final_dir / "legacy").string() << '\n';
  } else {
    // Not a failure: only the console program's fixed-column copies are left out.
    out << "legacy files: skipped (the console program's fixed-column files; "
        << legacy.not_fitting << " does not fit their columns; the results are unaffected)\n";
  }
}

// The table of what was computed (run_table.h); a table that cannot be made is a
// warning: the run's files are in place by then.
void tell_table(const Scenario& s, const ScenarioInputs& inputs, const RunOutcome& outcome,
                const fs::path& final_dir, std::ostream& out, std::ostream& err) {
  std::vector<long> ends;
  for (const RecordResult& r : outcome.records)
    if (r.done) ends.push_back(r.end);
  if (ends.empty()) return;
  try {
    out << run_table(s, inputs, (final_dir / "records.dat").string(), ends);
  } catch (const std::exception& e) {
    err << "velmo run: warning: no table of the records: " << e.what() << '\n';
  }
}

// A write of an export or the report that failed (a full disk) never replaces an
// earlier run: it stays whole, nothing of this one is kept, and the failure (the first
// of `failures`, the lines the parts said) is the one line said. Without an earlier
// run the run is written, run.json telling, and the parts' lines are said as they are.
void tell_failed_parts(const fs::path& target, bool write_failed, const std::string& failures,
                       std::ostream& err) {
  std::error_code ec;
  if (!write_failed || !fs::exists(fs::symlink_status(target, ec))) {
    err << failures;
    return;
  }
  std::string first = failures.substr(0, failures.find('\n'));
  if (first.rfind("velmo run: ", 0) == 0) first.erase(0, 11);
  throw ToolError(first + "; the earlier run in " + target.string() +
                      " is kept as it was, nothing of this one written",
                  kExitFailed);
}

// 2. The synthesis and its outputs into the output's temporary directory, then the
// commit.
int run_checked(const RunOptions& options, const Scenario& s, const ScenarioInputs& inputs,
                const std::string& target, std::ostream& out, std::ostream& err, bool terminal) {
  const std::string start = utc_now();
  const LegacyFiles legacy = legacy_files(s, inputs);
  MarkedDirectory dir(output_target(target), kRunMarker, kRunKind, "velmo run");
  const fs::path tmp(dir.path());
  std::unique_ptr<KeptMeasures> kept;
  if ((options.keep.empty() ? s.output.keep : options.keep) == "measures")
    kept = std::make_unique<KeptMeasures>();
  if (legacy.fits && !kept) write_legacy((tmp / "legacy").string(), legacy);
  const int threads =
      options.threads > 0 ? std::min(options.threads, kMaxThreads)
                          : run_thread_count(options.threads_setting, err);

  Progress progress(err, terminal, static_cast<int>(s.sites.size()));
  RunOutcome outcome;
  try {
    SynthesisSettings settings;
    settings.threads = threads;
    settings.arithmetic =
        s.output.arithmetic == "fast" ? Arithmetic::kFast : Arithmetic::kExact;
    outcome = synthesise(s, inputs, (tmp / "records.dat").string(), kept.get(), progress,
                         settings);
  } catch (const RunStop& stop) {
    progress.finish();
    throw ToolError(stop.message + "; nothing written", kExitFailed);
  } catch (...) {
    progress.finish();
    throw;
  }
  progress.finish();

  RunJson j = run_record(s, inputs, legacy, outcome, start, utc_now());
  add_run_metrics(s, j);
  if (kept) return finish_kept_measures(*kept, dir, j, out, err);
  j.record_headers = record_headers_of(run_export_options(s, inputs));
  bool write_failed = false;  // an export or the report could not be written
  std::ostringstream failures;  // what the parts said of their failures
  const std::string exports =
      export_records_of(s, outcome, tmp, dir.target(), j, failures, write_failed);
  bool part_failed = j.exports && !j.exports->error.empty();
  bool report = false;
  if (s.output.report && !outcome.stopped) {
    stop_if_interrupted();
    dir.write("run.json", run_json_text(j));  // the report reads the run's sites and source
    std::vector<long> ends;
    for (const RecordResult& rec : outcome.records) ends.push_back(rec.end);
    const int status = inputs.records.size() > static_cast<std::size_t>(kSiteLimit)
                           ? paged_report(tmp, dir.target(), ends, j, failures)
                           : report_of(tmp, dir.target(), j, failures);
    report = status == 0;
    part_failed = part_failed || !report;
    write_failed = write_failed || status == kExitFailed;
  }
  tell_failed_parts(dir.target(), write_failed, failures.str(), err);
  if (part_failed) j.status = RunStatusKind::FinishedWithFailedOutputs;
  dir.write("run.json", run_json_text(j));
  dir.commit();
  const fs::path final_dir(dir.target());
  if (outcome.stopped) tell_stop(s, inputs, outcome, final_dir, err);
  tell_table(s, inputs, outcome, final_dir, out, err);
  tell_results(final_dir, legacy, report, exports, out);
  return outcome.stopped ? kExitRefused : part_failed ? kExitFailed : 0;
}

}  // namespace

CheckedRun check_scenario_run(const RunOptions& options) {
  CheckedRun run;
  std::vector<ScenarioProblem> problems;
  Scenario& s = run.scenario;
  s = read_scenario(options.scenario, problems, options.base);
  if (!options.arithmetic.empty()) s.output.arithmetic = options.arithmetic;
  place_sites_from_records(s, problems);
  resolve_phase_donors(s, problems);
  if (problems.empty()) {
    for (const ScenarioProblem& w : value_warnings(s)) {  // --strict: refusals
      if (options.strict) problems.push_back(w);
      else s.warnings.push_back(w.text());
    }
  }
  run.inputs = read_inputs(s, problems, options.import_cache);
  run.target = options.out.empty() ? s.output.directory : options.out;
  run.problems = check_run(options, s, run.inputs, run.target, std::move(problems));
  return run;
}

int run_checked_scenario(const RunOptions& options, const CheckedRun& run, std::ostream& out,
                         std::ostream& err, bool terminal) {
  return run_checked(options, run.scenario, run.inputs, run.target, out, err, terminal);
}

int run_scenario(const RunOptions& options, std::ostream& out, std::ostream& err, bool terminal) {
  return command_main("velmo run", err, [&] {
    const CheckedRun run = check_scenario_run(options);
    for (const std::string& w : run.scenario.warnings) err << "velmo run: warning: " << w << '\n';
    if (!run.problems.empty()) return refuse_run(options, run.problems, err);
    for (const std::string& w : run.inputs.warnings) {
      if (std::find(run.inputs.cached_warnings.begin(), run.inputs.cached_warnings.end(), w) ==
          run.inputs.cached_warnings.end())
        err << "velmo run: warning: " << w << '\n';
    }
    return run_checked_scenario(options, run, out, err, terminal);
  });
}

namespace {

// The command line's options; a usage error is a ToolError (status 1). A scenario
// named "help" is read as a file where one of that name exists; otherwise it is the
// usage error that points to --help.
std::optional<RunOptions> run_options(const std::vector<std::string>& args) {
  RunOptions options;
  options.threads_setting = std::getenv("VELMO_THREADS");
  long threads = 0;
  CommandLine cli("velmo run",
                  "Checks a scenario file, synthesises the records of its sites and writes them, "
                  "run.json, the legacy files, the exports and the report into one directory.",
                  "velmo run examples/scenario.toml --out quake");
  cli.positional("SCENARIO", options.scenario, "the scenario file (TOML)");
  cli.text("-o,--out", options.out, "DIR",
           "the run's directory; default: the scenario's [output] directory, else beside the "
           "scenario file, named after it");
  cli.integer("--threads", threads, 0, kMaxThreads,
              "the synthesis's thread count; 0: VELMO_THREADS, else the processors available "
              "(the result does not depend on it)");
  cli.flag("--strict", options.strict,
           "a value that is possible for the files but not for an earthquake (a warning) "
           "refuses the run");
  std::string keep;
  cli.text("--keep", keep, "records|measures",
           "what the run keeps: its records, legacy files, exports and report (default: the "
           "scenario's [output] keep, else records), or only run.json and measures.csv");
  cli.text("--arithmetic", options.arithmetic, "exact|fast",
           "the synthesis's arithmetic: exact, the same bits on every machine (default: the "
           "scenario's [output] arithmetic, else exact), or fast, vectorised and about 2.5 "
           "times faster, each record within 1e-9 of its peak of the exact one");
  cli.text("--import-cache", options.import_cache, "DIR",
           "a folder of imported observed records shared by runs (velmo batch run gives one)");
  if (const auto done = cli.parse(args)) return std::nullopt;
  if (cli.given("--keep")) options.keep = keep_mode("--keep", keep);
  if (cli.given("--arithmetic"))
    options.arithmetic = arithmetic_mode("--arithmetic", options.arithmetic);
  if (options.scenario == "help" && !fs::exists(options.scenario))
    usage_error(cli.program(), "no scenario file \"help\" (the help is --help)");
  options.threads = static_cast<int>(threads);
  return options;
}

}  // namespace

int run_main(const std::vector<std::string>& args) {
  const std::optional<RunOptions> options = run_options(args);
  if (!options) return 0;
  return run_scenario(*options, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}

}  // namespace velmo
