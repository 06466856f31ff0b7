// The scenarios of a batch and where their runs go.
//
// A batch is every *.toml file of a directory (in name order), or the files named
// by a list file, one a line (relative names are relative to the list's directory;
// blank lines and lines starting with # are skipped). Run NAME — the file's name
// without .toml — goes to OUT/NAME/. OUT/.batch/ holds the batch's own files:
// scenarios.txt (the absolute paths, one a line, in batch order: the index of a
// scenario is its line number), the engine's job log or job script, and logs/NAME.log
// (everything `velmo run` printed).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmo {

struct BatchScenario {
  std::string file;  // absolute
  std::string name;
};

// Throws ToolError on a missing source, an empty batch, a name used twice, a name
// that OUT cannot hold (starting with "." or "summary") or a path with a line break.
std::vector<BatchScenario> list_scenarios(const std::string& dir_or_list);

// Reads OUT/.batch/scenarios.txt (empty when absent); throws ToolError naming the
// line where a name is no run's (empty, or starting with ".").
std::vector<BatchScenario> read_scenario_list(const std::filesystem::path& file);
std::string scenario_list_text(const std::vector<BatchScenario>& scenarios);

std::string scenario_name(const std::string& file);  // the file name without .toml

// The state of a run directory OUT/NAME: finished; stopped by one of the synthesis's
// checks; interrupted (by a signal to the batch or to the run: error.txt's first line
// starts with kInterruptedLine, as in "interrupted by SIGTERM; to be resumed (--resume
// runs it again)"); failed (any other error.txt, or no readable run.json saying
// finished); or missing (never ran).
enum class RunState { Finished, Stopped, Interrupted, Failed, Missing };
inline constexpr const char* kInterruptedLine = "interrupted by ";
struct RunStatus {
  RunState state = RunState::Missing;
  std::string detail;  // the first line of error.txt, or run.json's stop message
};
RunStatus run_status(const std::filesystem::path& run_dir);
const char* state_name(RunState s);
// "failed: DETAIL", "missing", "interrupted by SIGTERM; to be resumed (…)": the state
// and what says more.
std::string status_text(const RunStatus& status);

}  // namespace velmo
