// Outputs aimed at what they must not touch, as an attacker or a careless user would
// aim them: a lock file planted as a link in a folder others may write, an output
// that is one of its inputs or a folder that holds one, an earlier run made
// write-protected, names at the file system's limit. Each case: the status, a part of
// the one line that says why, and (for a refusal) every file as it was, with no
// temporary or lock left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::ScratchDir;

// A file's bytes as a short text (its size and a hash), so that a failure prints little.
std::string stamp_of(const fs::path& p) {
  const std::string bytes = read_file(p);
  return std::to_string(bytes.size()) + " bytes, hash " +
         std::to_string(std::hash<std::string>{}(bytes));
}

// Every entry under `dir`: the stamp of files, "<dir>" for folders, "-> T" for links,
// "<other>" for the rest (a FIFO is not read).
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = it->path().lexically_relative(dir).generic_string();
    out[rel] = it->is_symlink()        ? "-> " + fs::read_symlink(it->path()).string()
               : it->is_directory()    ? "<dir>"
               : it->is_regular_file() ? stamp_of(it->path())
                                       : "<other>";
  }
  return out;
}

// A temporary or a lock in `after` that was not in `before`.
bool has_leftover(const std::map<std::string, std::string>& before,
                  const std::map<std::string, std::string>& after) {
  for (const auto& [name, content] : after)
    if (!before.count(name) && (name.find(".velmo-tmp-") != std::string::npos ||
                                name.find(".velmo-lock") != std::string::npos))
      return true;
  return false;
}

// A shell command line in `dir`; "velmo " stands for the built program.
int shell(const fs::path& dir, std::string line, const fs::path& err = "/dev/null") {
  const std::string velmo = std::string(VELMO_BINARY) + " ";
  for (std::size_t at = 0; (at = line.find("velmo ", at)) != std::string::npos; at += velmo.size())
    line.replace(at, 6, velmo);
  const std::string command =
      "cd '" + dir.string() + "' && { " + line + "; } >/dev/null 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

const std::string kLong250(250, 'a');
std::string utf8_254() {
  std::string s;
  for (int i = 0; i < 127; ++i) s += "\xc3\xa9";  // é
  return s;
}

// A scenario whose first site's observed record is in the run folder r.
#define RECORD_IN_R                                                                          \
  "velmo run ex/scenario.toml --out r && "                                                  \
  "sed 's#observed/EX.S01..HNX.mseed,mseed,cm/s2,stations.xml#../r/exports/XX.S01..HNN.sac," \
  "sac,cm/s2,#' ex/stations.csv > ex/s2.csv && "                                            \
  "sed 's#\"stations.csv\"#\"s2.csv\"#' ex/scenario.toml > ex/s2.toml"

struct Case {
  const char* name;
  std::string setup;    // shell lines making the starting tree
  std::string command;  // the command tried
  int status;
  std::string said;  // a part of standard error ("" for a success)
  bool root_only = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    // A lock file planted in a folder of mode 1777 by someone else.
    {"lock_planted_as_a_link", "mkdir w && chmod 1777 w && ln -s ../victim w/.study.velmo-lock",
     "velmo run ex/scenario.toml --out w/study", 1,
     "w/.study.velmo-lock: is a symbolic link, not velmo's lock file; nothing written"},
    {"lock_planted_as_a_hard_link", "mkdir w && chmod 1777 w && ln victim w/.study.velmo-lock",
     "velmo run ex/scenario.toml --out w/study", 1, "w/.study.velmo-lock: has another name"},
    {"lock_planted_as_a_fifo", "mkdir w && chmod 1777 w && mkfifo w/.study.velmo-lock",
     "velmo run ex/scenario.toml --out w/study", 1,
     "w/.study.velmo-lock: is not a regular file"},
    {"lock_of_another_user",
     "mkdir w && chmod 1777 w && touch w/.study.velmo-lock && chown 65534 w/.study.velmo-lock",
     "velmo run ex/scenario.toml --out w/study", 1, "w/.study.velmo-lock: belongs to another user",
     true},
    // scenario-from-legacy onto its inputs or an existing file.
    {"legacy_onto_its_fort2", "", "velmo scenario-from-legacy ex/scenario.par -o ex/fort.2", 1,
     "ex/fort.2: the output may not be one of the inputs (ex/fort.2); nothing written"},
    {"legacy_onto_its_parameter_file", "",
     "velmo scenario-from-legacy ex/scenario.par -o ex/./scenario.par --force", 1,
     "may not be one of the inputs (ex/scenario.par)"},
    {"legacy_onto_a_link_to_an_input", "ln -s ex/fort.1 s.toml",
     "velmo scenario-from-legacy ex/scenario.par -o s.toml --force", 1,
     "s.toml: the output may not be one of the inputs (ex/fort.1)"},
    {"legacy_onto_an_existing_file", "echo mine > s.toml",
     "velmo scenario-from-legacy ex/scenario.par -o s.toml", 1,
     "s.toml: exists; give --force to replace it; nothing written"},
    {"legacy_with_force_replaces_it", "echo mine > s.toml",
     "velmo scenario-from-legacy ex/scenario.par -o s.toml --force && grep -q '^title' s.toml", 0,
     ""},
    // An output folder that holds an input.
    {"run_into_the_folder_of_its_record", RECORD_IN_R, "velmo run ex/s2.toml --out r", 1,
     "r: holds the input r/exports/XX.S01..HNN.sac, which replacing it would remove"},
    {"vary_into_the_folder_of_its_scenario",
     "velmo vary ex/scenario.toml -o var --rise-time 0.5:1.5:2",
     "velmo vary var/scenario-001.toml -o var --rise-time 0.5:1.5:2", 1,
     "var: holds the input var/scenario-001.toml, which replacing it would remove"},
    // A write-protected earlier run.
    {"run_over_a_write_protected_run", "velmo run ex/scenario.toml --out r && chmod -R a-w r",
     "velmo run ex/scenario.toml --out r", 1, "r: is write-protected"},
    {"run_over_a_run_with_a_write_protected_file",
     "velmo run ex/scenario.toml --out r && chmod a-w r/run.json",
     "velmo run ex/scenario.toml --out r", 1, "r: holds run.json, which is write-protected"},
    // Names at the limit: the temporary and lock names stay within it.
    {"run_into_a_name_of_250_bytes", "",
     "velmo run ex/scenario.toml --out " + kLong250 + " && test -f " + kLong250 + "/run.json", 0,
     ""},
    {"run_into_a_name_of_254_bytes_of_utf8", "",
     "velmo run ex/scenario.toml --out " + utf8_254() + " && test -f " + utf8_254() + "/run.json",
     0, ""},
    {"run_into_a_name_too_long", "", "velmo run ex/scenario.toml --out " + std::string(256, 'b'),
     1, "a name of 256 bytes, longer than the file system takes (255)"},
    {"import_into_a_name_of_254_bytes", "",
     "velmo import-records --format mseed --units cm/s2 -o " + std::string(254, 'c') +
         " ex/observed/EX.S01..HNX.mseed && test -s " + std::string(254, 'c'),
     0, ""},
    {"export_into_a_name_of_250_bytes", "velmo run ex/scenario.toml --out r",
     "velmo export-records --format sac -o " + kLong250 + " r/records.dat && test -d " + kLong250,
     0, ""},
};

class HostileOutput : public ::testing::TestWithParam<Case> {};

TEST_P(HostileOutput, IsRefusedOrWrittenWithNothingElseTouched) {
  const Case& c = GetParam();
  if (c.root_only && ::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
  ScratchDir dir;
  fs::copy(fs::path(VELMO_SOURCE_DIR) / "examples", dir.path("ex"), fs::copy_options::recursive);
  dir.write("victim", "precious\n");
  if (!c.setup.empty()) {
    ASSERT_EQ(shell(dir.work(), c.setup), 0) << c.setup;
  }
  const auto before = tree(dir.work());
  const fs::path err = dir.root() / "err.txt";
  const int status = shell(dir.work(), c.command, err);
  const std::string said = read_file(err);
  const auto after = tree(dir.work());
  shell(dir.work(), "chmod -R u+w .");  // so that the scratch folder can be removed
  EXPECT_EQ(status, c.status) << said;
  EXPECT_FALSE(has_leftover(before, after)) << said;
  EXPECT_EQ(dir.read("victim"), "precious\n");
  if (c.status == 0) return;
  EXPECT_NE(said.find(c.said), std::string::npos) << said;
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileOutput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo
