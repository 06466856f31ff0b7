/*
 * Finds the scenarios of a batch and tells how each run ended. list_scenarios() takes a directory
 * or a list file and passes the result through checked(), which makes sure that every run name can
 * be a folder of its own. scenario_list_text() and read_scenario_list() write and read back the
 * stored list, one path per line. run_status() judges a run from the files in its folder alone,
 * and status_text() words the result.
 */
#include "batch/scenario_list.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "tool/run_json.h"
#include "tool/tool_error.h"

namespace velmo {

namespace fs = std::filesystem;

std::string scenario_name(const std::string& file) {
  std::string name = fs::path(file).filename().string();
  // A file named just ".toml" keeps its name, which the callers then refuse for its leading dot;
  // "a/b.v2.toml" gives "b.v2".
  if (name.size() > 5 && name.ends_with(".toml")) name.resize(name.size() - 5);
  return name;
}

namespace {

std::vector<BatchScenario> checked(std::vector<BatchScenario> list, const std::string& source) {
  if (list.empty()) throw ToolError(source + ": no scenario");
  std::map<std::string, std::string> seen;
  for (const BatchScenario& s : list) {
    // The stored list holds one path per line, so a line break would split an entry in two.
    if (s.file.find('\n') != std::string::npos || s.file.find('\r') != std::string::npos)
      throw ToolError(source + ": a file name holds a line break");
    // A leading dot could clash with OUT/.batch or lead out of OUT, as ".." would.
    if (s.name.empty() || s.name[0] == '.' || s.name == "summary")
      throw ToolError(s.file + ": run name \"" + s.name + "\" is reserved in OUT");
    auto [it, fresh] = seen.emplace(s.name, s.file);
    if (!fresh)
      throw ToolError(s.file + ": run name \"" + s.name + "\" also used by " + it->second);
  }
  return list;
}

}  // namespace

std::vector<BatchScenario> list_scenarios(const std::string& source) {
  std::error_code ec;
  std::vector<BatchScenario> list;
  if (fs::is_directory(source, ec)) {
    // Subdirectories are not searched. A directory that cannot be opened leaves the list empty,
    // which checked() refuses.
    for (const fs::directory_entry& e : fs::directory_iterator(source, ec))
      if (e.path().extension() == ".toml" && !e.is_directory())
        list.push_back(
            {fs::absolute(e.path()).lexically_normal().string(), scenario_name(e.path())});
    // Directory order is unspecified; sorting gives the same files the same order each time.
    std::sort(list.begin(), list.end(),
              [](const BatchScenario& a, const BatchScenario& b) { return a.name < b.name; });
    return checked(std::move(list), source);
  }
  std::ifstream in(source);
  if (!in) throw ToolError(source + ": neither a directory nor a readable list file");
  // Relative entries are taken from the list file's folder, not from the working directory.
  const fs::path dir = fs::absolute(source).parent_path();
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    // Accepts lists with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    // For two blanks, "a.toml" and a blank, first is 2 and the last non-blank is 7, so 7 + 1 - 2 =
    // 6 characters are kept. Blanks inside a name stay.
    line = line.substr(first, line.find_last_not_of(" \t") + 1 - first);
    const fs::path p = fs::path(line).is_absolute() ? fs::path(line) : dir / line;
    if (!fs::is_regular_file(p, ec))
      throw ToolError(source + ":" + std::to_string(n) + ": " + line + ": no such file");
    list.push_back({p.lexically_normal().string(), scenario_name(line)});
  }
  return checked(std::move(list), source);
}

// Takes lines exactly as scenario_list_text() wrote them: no trimming, no '#' comments, no check
// that the file exists.
std::vector<BatchScenario> read_scenario_list(const fs::path& file) {
  std::vector<BatchScenario> list;
  std::ifstream in(file);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.empty()) continue;
    BatchScenario s{line, scenario_name(line)};
    // What batch run writes names a folder of OUT; anything else would lead out of it.
    if (s.name.empty() || s.name[0] == '.')
      throw ToolError(file.string() + ":" + std::to_string(n) + ": " + quoted_value(s.name) +
                      ": not the name of a run");
    list.push_back(std::move(s));
  }
  return list;
}

std::string scenario_list_text(const std::vector<BatchScenario>& scenarios) {
  std::string text;
  for (const BatchScenario& s : scenarios) text += s.file + "\n";
  return text;
}

const char* state_name(RunState s) {
  switch (s) {
    case RunState::Finished:
      return "finished";
    case RunState::Stopped:
      return "stopped";
    case RunState::Interrupted:
      return "interrupted";
    case RunState::Failed:
      return "failed";
    case RunState::Missing:
      return "missing";
  }
  return "";
}

std::string status_text(const RunStatus& s) {
  // The detail is already a full line starting with kInterruptedLine, so no state name goes before
  // it.
  if (s.state == RunState::Interrupted) return s.detail;
  return state_name(s.state) + (s.detail.empty() ? std::string() : ": " + s.detail);
}

RunStatus run_status(const fs::path& dir) {
  std::error_code ec;
  RunStatus r;
  // error.txt is looked at first and decides alone, even beside a run.json that says finished. Its
  // first line becomes the detail.
  if (std::ifstream err(dir / "error.txt"); err) {
    std::getline(err, r.detail);
    r.state = r.detail.starts_with(kInterruptedLine) ? RunState::Interrupted : RunState::Failed;
    return r;
  }
  if (!fs::is_regular_file(dir / "run.json", ec)) {
    // A folder without run.json counts as failed; with no folder at all, r is returned with its
    // initial state.
    if (fs::exists(dir, ec)) {
      r.state = RunState::Failed;
      r.detail = "no run.json";
    }
    return r;
  }
  RunJson run;
  // An unreadable run.json becomes a failed state instead of an exception, so a caller going
  // through many runs can carry on.
  try {
    run = read_run_json_file((dir / "run.json").string());
  } catch (const ToolError& e) {
    r.state = RunState::Failed;
    r.detail = e.what();
    return r;
  }
  // Checked before run.status, which would otherwise be taken at face value when the file gave
  // none.
  if (!run.status_given) {
    r.state = RunState::Failed;
    r.detail = "run.json: no status";
  } else if (run.status == RunStatusKind::Finished) {
    r.state = RunState::Finished;
  } else if (run.status == RunStatusKind::Stopped) {
    r.state = RunState::Stopped;
    if (run.stop) r.detail = run.stop->message;
  } else {
    r.state = RunState::Failed;
    r.detail = std::string("run.json status \"") + run_status_text(run.status) + "\"";
  }
  return r;
}

}  // namespace velmo
