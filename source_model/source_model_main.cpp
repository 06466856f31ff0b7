// velmo source-model: the options, the model, the scenario and STEM.source-model.csv
// written (each under a temporary name, synced and renamed), the table printed.
// Exit status 1 when the command line or an input is refused (nothing written), 2
// when a file cannot be written.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "tool/atomic_file.h"
#include "tool/tool_error.h"
#include "scenario/scenario.h"
#include "scenario/scenario_inputs.h"
#include "source_model/commands.h"
#include "source_model/source_model.h"
#include "source_model/source_model_file.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kName = "velmo source-model: ";

int refused(const UsageError& e) {
  std::cerr << kName << e.what();
  if (e.command_line) std::cerr << "; see 'velmo source-model --help'";
  std::cerr << '\n';
  return 1;
}

// A temporary file beside `path` holding `text`, removed with the object.
class CheckFile {
 public:
  CheckFile(const std::string& path, const std::string& text) {
    const fs::path target(path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : ".";
    name_ = (dir / ("." + target.filename().string() + ".check-XXXXXX")).string();
    const int fd = ::mkstemp(name_.data());
    if (fd < 0) throw std::runtime_error(path + ": cannot write (" + std::strerror(errno) + ")");
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) {
      fs::remove(name_);
      throw std::runtime_error(path + ": cannot write");
    }
  }
  ~CheckFile() {
    std::error_code ec;
    fs::remove(name_, ec);
  }
  CheckFile(const CheckFile&) = delete;
  CheckFile& operator=(const CheckFile&) = delete;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// The problems velmo run's check finds in the scenario to be written at `path` (read
// from temporary files beside it, so that its relative paths resolve as they will),
// named by the files to be written: the scenario, then the records and amplification
// factors it names.
std::vector<ScenarioProblem> check_scenario(const SourceModel& model, const SitesPart& sites) {
  const std::string& path = model.options.output;
  const fs::path dir = fs::path(path).parent_path();
  SitesPart checked = sites;
  std::optional<CheckFile> table;
  if (!sites.table_text.empty()) {
    table.emplace((dir / sites.station_table).string(), sites.table_text);
    checked.station_table = fs::path(table->name()).filename().string();
  }
  const CheckFile scenario(path, scenario_text(model, checked));
  std::vector<ScenarioProblem> problems;
  const Scenario s = read_scenario(scenario.name(), problems);
  if (problems.empty()) read_inputs(s, problems);
  for (ScenarioProblem& p : problems) {
    if (p.file == scenario.name()) p.file = path;
    if (table && p.file == table->name()) p.file = (dir / sites.station_table).string();
  }
  return problems;
}

}  // namespace

int source_model_main(const std::vector<std::string>& args) {
  SourceModel model;
  SitesPart sites;
  std::string csv;
  try {
    std::string help;
    const std::optional<SourceModelOptions> options = parse_source_model_options(args, help);
    if (!options) {
      std::cout << help;
      return std::cout.flush() ? 0 : 2;
    }
    model = build_source_model(*options);
    sites = sites_part(options->sites, options->where("sites"), options->output);
    const fs::path dir = fs::path(options->output).parent_path();
    if (!dir.empty() && !fs::is_directory(dir)) {
      throw UsageError("-o", "the folder " + dir.string() + " does not exist", true);
    }
    csv = derived_csv_path(options->output);
    std::vector<std::string> written = {options->output, csv};
    if (!sites.table_text.empty()) written.push_back((dir / sites.station_table).string());
    for (const std::string& f : written) {
      if (!options->force && fs::exists(f)) {
        throw UsageError("-o", f + " exists; give --force to replace it", true);
      }
    }
  } catch (const UsageError& e) {
    return refused(e);
  } catch (const ToolError& e) {  // the command line's own (cli/command_line.h)
    std::cerr << kName << e.what() << '\n';
    return e.status();
  }
  const std::string& output = model.options.output;
  const std::string text = scenario_text(model, sites);
  const std::vector<DerivedValue> values = derived_values(model);
  try {
    const std::vector<ScenarioProblem> problems = check_scenario(model, sites);
    if (!problems.empty()) {
      for (const ScenarioProblem& p : problems) std::cerr << p.text() << '\n';
      std::cerr << kName << "the scenario would not pass velmo run's check; nothing written\n";
      return 1;
    }
    for (const std::string& w : model.warnings) std::cerr << kName << "warning: " << w << '\n';
    if (!sites.table_text.empty()) {
      write_file_atomically((fs::path(output).parent_path() / sites.station_table).string(),
                            sites.table_text);
    }
    write_file_atomically(output, text);
    write_file_atomically(csv, derived_csv(values));
  } catch (const std::exception& e) {
    std::cerr << kName << e.what() << '\n';
    return 2;
  }
  std::cout << derived_table(model, values) << "\nscenario: " << output
            << "\nderived values: " << csv << '\n';
  return std::cout.flush() ? 0 : 2;
}

}  // namespace velmo
