// velmo.run: velmo run's check and synthesis on a scenario file or dict, the records,
// measures and distances returned as arrays, the run's directory written when asked.
//
// The run computes in a thread of its own, without the GIL; the calling thread looks
// for Python's signals meanwhile (PyErr_CheckSignals) and, on KeyboardInterrupt, asks
// the run to stop at its next stop point (tool/interruption.h) as a signal would: the
// run's temporary files go, an earlier output directory stays as it was, and the
// KeyboardInterrupt is raised once the run has ended. SIGTERM and SIGHUP, where Python
// leaves them to end the process, stop the run likewise and then end the process.
#include <pybind11/stl.h>

#include <stdlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "python/arrays.h"
#include "python/bindings.h"
#include "python/errors.h"
#include "python/scenario_toml.h"
#include "report/measures.h"
#include "report/periods.h"
#include "report/record_file.h"
#include "scenario/kept_measures.h"
#include "scenario/run_scenario.h"
#include "scenario/site_distance.h"
#include "tool/constants.h"
#include "tool/interruption.h"
#include "tool/arithmetic_mode.h"
#include "tool/keep_mode.h"
#include "tool/marked_directory.h"
#include "tool/tool_error.h"

namespace velmo::python {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDictName = "<dict>";  // a dict scenario's name in the problems

// A folder of the module's own under TMPDIR, removed with everything in it.
class WorkFolder {
 public:
  WorkFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = (fs::path(tmp && *tmp ? tmp : "/tmp") / "velmo-python-XXXXXX").string();
    if (!::mkdtemp(name.data())) throw system_failure(name, "create", errno);
    path_ = name;
  }
  ~WorkFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// SIGTERM and SIGHUP while a run is under way, where Python leaves them to end the process:
// the run stops at its next stop point as velmo run does, its temporary files and folders
// go, then the signal ends the process as it would have (EndedBy, below).
extern "C" void on_ending_signal(int signal) { request_interruption(signal); }

class EndingSignals {
 public:
  EndingSignals() {
    for (int i = 0; i < 2; ++i) {
      struct sigaction old {};
      if (sigaction(kSignals[i], nullptr, &old) != 0) continue;
      if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = on_ending_signal;
      sigemptyset(&action.sa_mask);
      installed_[i] = sigaction(kSignals[i], &action, &old_[i]) == 0;
    }
  }
  ~EndingSignals() {
    for (int i = 0; i < 2; ++i)
      if (installed_[i]) sigaction(kSignals[i], &old_[i], nullptr);
  }
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;
  static bool ending(int signal) { return signal == kSignals[0] || signal == kSignals[1]; }

 private:
  static constexpr int kSignals[2] = {SIGTERM, SIGHUP};
  bool installed_[2] = {false, false};
  struct sigaction old_[2];
};

// A run ended by SIGTERM or SIGHUP, once everything it made is gone.
struct EndedBy {
  int signal;
};

// Throws EndedBy when an ending signal came.
void end_if_signalled() {
  if (const int signal = interruption_signal(); EndingSignals::ending(signal)) throw EndedBy{signal};
}

// `body` in a thread of its own, without the GIL, while this thread looks for signals.
int interruptible(const std::function<int()>& body) {
  std::packaged_task<int()> task(body);
  std::future<int> result = task.get_future();
  std::thread worker(std::move(task));
  bool interrupted = false;
  for (;;) {
    std::future_status status;
    {
      py::gil_scoped_release release;
      status = result.wait_for(std::chrono::milliseconds(50));
    }
    if (status == std::future_status::ready) break;
    if (!interrupted && PyErr_CheckSignals() != 0) {  // the handler's exception is now set
      interrupted = true;
      request_interruption(SIGINT);
    }
  }
  worker.join();
  if (interrupted) {
    clear_interruption();
    throw py::error_already_set();
  }
  return result.get();
}

std::string path_of(py::handle obj, const char* name) {
  try {
    return py::module_::import("os").attr("fspath")(obj).cast<std::string>();
  } catch (const py::error_already_set&) {
    throw py::type_error(std::string(name) + ": expected a path (str or os.PathLike)" +
                         (std::string(name) == "scenario" ? " or a dict" : ""));
  }
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// What run returns.
struct RunResult {
  py::object records = py::none();  // (records, 32768), cm/s²
  py::list headers;
  py::dict measures;
  py::array_t<double> distances;  // km, per site
  std::vector<std::string> sites;
  py::object directory = py::none();
};

// The measures' rows as columns: site, record, kind, component, pga, pgv, pgd, arias,
// d5_95 (one value a row), psa (rows × periods), periods.
py::dict measures_dict(const std::vector<RecordMeasures>& rows, std::span<const double> periods,
                       const std::vector<std::string>& record_labels) {
  std::vector<std::string> site, kind, component;
  std::vector<double> pga, pgv, pgd, arias, d5_95, psa;
  std::vector<long> record;
  for (const RecordMeasures& r : rows) {
    site.push_back(r.site);
    kind.push_back(r.kind);
    const std::size_t i = static_cast<std::size_t>(r.record - 1);
    component.push_back(r.kind == "record" && i < record_labels.size() ? record_labels[i] : "");
    record.push_back(r.record);
    pga.push_back(r.pga);
    pgv.push_back(r.pgv);
    pgd.push_back(r.pgd);
    arias.push_back(r.arias);
    d5_95.push_back(r.d5_95);
    psa.insert(psa.end(), r.psa.begin(), r.psa.end());
  }
  py::dict d;
  d["site"] = strings_of(site);
  d["record"] = py::array_t<long>(static_cast<py::ssize_t>(record.size()), record.data());
  d["kind"] = strings_of(kind);
  d["component"] = strings_of(component);
  d["pga"] = array_of(std::move(pga));
  d["pgv"] = array_of(std::move(pgv));
  d["pgd"] = array_of(std::move(pgd));
  d["arias"] = array_of(std::move(arias));
  d["d5_95"] = array_of(std::move(d5_95));
  d["psa"] = matrix_of(std::move(psa), rows.size(), periods.size());
  d["periods"] = array_of(std::vector<double>(periods.begin(), periods.end()));
  return d;
}

// The records of records.dat and their measures, computed as a run that keeps measures
// computes them (kept_measures.h): the report's routines on the records read back.
void read_records_of(const CheckedRun& run, const fs::path& dir,
                     const std::vector<std::string>& labels, RunResult& result) {
  std::vector<WaveRecord> records;
  std::vector<RecordMeasures> rows;
  std::vector<double> values;
  {
    py::gil_scoped_release release;
    records = read_waveform_file((dir / "records.dat").string());
    const std::size_t n = run.inputs.records.size();
    if (records.size() != n)
      throw ToolError((dir / "records.dat").string() + ": " + std::to_string(records.size()) +
                      " records where the run wrote " + std::to_string(n), kExitFailed);
    for (std::size_t r = 0; r < n;) {
      const int site = run.inputs.records[r].site;
      std::vector<std::vector<double>> components;
      std::size_t end = r;
      while (end < n && run.inputs.records[end].site == site) components.push_back(records[end++].wave);
      const std::vector<RecordMeasures> site_rows =
          site_measures(run.scenario.sites[static_cast<std::size_t>(site)].name,
                        static_cast<int>(r + 1), components, records[r].dt, kModelPeriods,
                        kDefaultDamping);
      rows.insert(rows.end(), site_rows.begin(), site_rows.end());
      r = end;
    }
    for (const WaveRecord& w : records) values.insert(values.end(), w.wave.begin(), w.wave.end());
  }
  const std::size_t columns = records.empty() ? 0 : records.front().wave.size();
  for (const WaveRecord& w : records) {
    py::dict h;
    h["number"] = w.number;
    h["title"] = w.title;
    h["delta"] = w.dt;
    h["site"] = run.scenario.sites[static_cast<std::size_t>(run.inputs.records[static_cast<std::size_t>(w.number - 1)].site)].name;
    h["component"] = labels[static_cast<std::size_t>(w.number - 1)];
    result.headers.append(h);
  }
  result.records = matrix_of(std::move(values), records.size(), columns);
  result.measures = measures_dict(rows, kModelPeriods, labels);
}

void read_kept_measures(const fs::path& dir, const std::vector<std::string>& labels,
                        RunResult& result) {
  const std::string file = (dir / kMeasuresFile).string();
  std::ifstream in(file, std::ios::binary);
  if (!in) throw system_failure(file, "open", errno);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const MeasuresTable table = read_measures_csv(file, text);
  result.measures = measures_dict(table.rows, table.periods, labels);
}

py::object checked_run(py::object scenario, py::object out, int threads, const std::string& keep,
                       const std::string& arithmetic) {
  RunOptions options;
  if (threads < 0) throw py::value_error("threads: expected 0 (the default) or more");
  options.threads = threads;
  options.threads_setting = std::getenv("VELMO_THREADS");
  try {
    options.keep = keep_mode("keep", keep);
    options.arithmetic = arithmetic_mode("arithmetic", arithmetic);
  } catch (const ToolError& e) {
    throw py::value_error(e.what());
  }
  WorkFolder work;  // a dict's scenario file; the run's directory when out is None
  const bool from_dict = py::isinstance<py::dict>(scenario);
  if (from_dict) {
    options.scenario = (work.path() / "scenario.toml").string();
    std::ofstream(options.scenario, std::ios::binary) << scenario_toml(scenario);
    options.base = fs::current_path().string();
  } else {
    options.scenario = path_of(scenario, "scenario");
  }
  options.out = out.is_none() ? (work.path() / "run").string() : path_of(out, "out");

  CheckedRun run;
  {
    py::gil_scoped_release release;
    run = check_scenario_run(options);
  }
  end_if_signalled();
  const std::string shown = from_dict ? kDictName : options.scenario;
  for (const std::string& w : run.scenario.warnings) warn(w);
  if (!run.problems.empty()) {
    std::vector<std::string> problems;
    std::string message = std::to_string(run.problems.size()) + " problem" +
                          (run.problems.size() == 1 ? "" : "s") + " in " + shown +
                          "; nothing written";
    for (ScenarioProblem p : run.problems) {
      if (from_dict && p.file == options.scenario) p.file = kDictName;
      problems.push_back(p.text());
      message += "\n  " + problems.back();
    }
    raise_scenario_error(message, problems);
  }
  for (const std::string& w : run.inputs.warnings) warn(w);

  std::ostringstream out_text, err_text;
  int status = 0;
  try {
    status = interruptible(
        [&] { return run_checked_scenario(options, run, out_text, err_text, false); });
  } catch (const ToolError& e) {
    end_if_signalled();
    if (e.status() >= kExitSignalBase) {  // a signal came to a handler of the program's own
      clear_interruption();
      PyErr_SetNone(PyExc_KeyboardInterrupt);
      throw py::error_already_set();
    }
    raise_error(e.what());
  }
  end_if_signalled();  // after the last stop point: the run is complete, and ends the process
  if (status == kExitRefused) raise_error(trimmed(err_text.str()));  // stopped by a check
  if (status == kExitFailed) warn(trimmed(err_text.str()));  // an export or the report failed

  std::vector<std::string> labels;  // each record's component: "", "h1", "h2"
  for (const RecordInputs& r : run.inputs.records)
    labels.push_back(run.scenario.sites[static_cast<std::size_t>(r.site)]
                         .components[static_cast<std::size_t>(r.component)]
                         .label);
  RunResult result;
  const fs::path dir = output_target(options.out);  // where the run's directory went
  if (options.keep == "measures") {
    read_kept_measures(dir, labels, result);
  } else {
    read_records_of(run, dir, labels, result);
  }
  std::vector<double> distances;
  for (const SiteValues& site : run.scenario.sites) {
    result.sites.push_back(site.name);
    distances.push_back(nearest_area_distance(run.scenario.areas, site.longitude, site.latitude));
  }
  result.distances = array_of(std::move(distances));
  if (!out.is_none()) result.directory = py::str(dir.string());
  return py::cast(std::move(result));
}

py::object run_of(py::object scenario, py::object out, int threads, const std::string& keep,
                  const std::string& arithmetic) {
  int ended = 0;
  py::object result;
  {
    EndingSignals signals;
    try {
      result = checked_run(std::move(scenario), std::move(out), threads, keep, arithmetic);
    } catch (const EndedBy& e) {
      ended = e.signal;
    }
  }
  if (ended != 0) {  // the signal's own disposition is back: it ends the process
    clear_interruption();
    std::raise(ended);
  }
  return result;
}

}  // namespace

void register_run(py::module_& m) {
  py::class_<RunResult>(m, "Run", "What velmo.run returns.")
      .def_readonly("records", &RunResult::records,
                    "the records, shape (records, 32768), cm/s2 at 0.01 s, records.dat's order "
                    "(None when only measures were kept)")
      .def_readonly("headers", &RunResult::headers,
                    "per record: number, title, delta, site, component")
      .def_readonly("measures", &RunResult::measures,
                    "measures.csv's columns as arrays: site, record, kind, component, pga (cm/s2), "
                    "pgv (cm/s), pgd (cm), arias (m/s), d5_95 (s), psa (rows x periods, cm/s2), "
                    "periods (s)")
      .def_readonly("distances", &RunResult::distances,
                    "per site, km to the nearest source area")
      .def_readonly("sites", &RunResult::sites, "the sites' names")
      .def_readonly("directory", &RunResult::directory,
                    "the run's directory when out was given, else None")
      .def("__repr__", [](const RunResult& r) {
        return "<velmo.Run " + std::to_string(r.sites.size()) + " sites" +
               (r.records.is_none() ? std::string(", measures only")
                                    : ", " + std::to_string(py::len(r.records)) + " records") +
               ">";
      });
  m.def("run", &run_of, py::arg("scenario"), py::arg("out") = py::none(), py::arg("threads") = 0,
        py::arg("keep") = "records", py::arg("arithmetic") = "exact",
        "velmo run on a scenario file (path) or a dict of the scenario file's structure "
        "(relative paths then from the current directory): the same check (ScenarioError with "
        "the problems), the same synthesis; out: the run's directory, written as velmo run "
        "writes it (None: nothing kept); threads: 0 for VELMO_THREADS or the processors; keep: "
        "'records' or 'measures'; arithmetic: 'exact' (the same bits as velmo run) or 'fast' "
        "(velmo run --arithmetic fast: each record within 1e-9 of its peak of the exact one). "
        "Ctrl-C stops it (KeyboardInterrupt, nothing half-written).");
  m.def("scenario_toml", &scenario_toml, py::arg("scenario"),
        "The TOML text velmo.run reads for a dict scenario (the lines its problems name).");
}

}  // namespace velmo::python
